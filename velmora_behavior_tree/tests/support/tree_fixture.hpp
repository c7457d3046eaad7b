// Test fixture for suites that build and tick trees through the engine: one client
// node, a blackboard with the entries every action-client node reads in its
// constructor, and an engine holding the plugins under test.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "behaviortree_cpp_v3/blackboard.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "rclcpp/rclcpp.hpp"
#include "velmora_behavior_tree_engine.hpp"

namespace velmora::testing {

// Initialises the ROS 2 client library unless it is running already; safe to call from
// every fixture and after a test shut the library down on purpose.
inline void ensureRclcppInitialised() {
  if (!rclcpp::ok()) {
    rclcpp::init(0, nullptr);
  }
}

inline std::string wrapInMainTree(const std::string& body) {
  return "<root main_tree_to_execute=\"MainTree\"><BehaviorTree ID=\"MainTree\">" + body +
         "</BehaviorTree></root>";
}

class TreeFixture {
 public:
  explicit TreeFixture(std::vector<std::string> plugins,
                       std::chrono::milliseconds server_timeout = std::chrono::milliseconds(200),
                       std::chrono::milliseconds bt_loop_duration = std::chrono::milliseconds(10))
      : node_((ensureRclcppInitialised(), std::make_shared<rclcpp::Node>("bt_test_client"))),
        blackboard_(BT::Blackboard::create()),
        engine_(std::make_unique<behavior_tree::BehaviorTreeEngine>(plugins)) {
    blackboard_->set<rclcpp::Node::SharedPtr>("node", node_);
    blackboard_->set<std::chrono::milliseconds>("server_timeout", server_timeout);
    blackboard_->set<std::chrono::milliseconds>("bt_loop_duration", bt_loop_duration);
  }

  // A Groot publisher walks its tree when destroyed, and destroying a tree halts its
  // nodes, which may still talk to ROS 2 through node(): so publisher, tree, engine, node.
  ~TreeFixture() {
    engine_->resetGrootMonitor();
    tree_.reset();
    engine_.reset();
  }

  TreeFixture(const TreeFixture&) = delete;
  TreeFixture& operator=(const TreeFixture&) = delete;

  rclcpp::Node::SharedPtr node() const { return node_; }
  BT::Blackboard::Ptr blackboard() const { return blackboard_; }
  behavior_tree::BehaviorTreeEngine& engine() { return *engine_; }

  BT::Tree& build(const std::string& body) {
    engine_->resetGrootMonitor();
    tree_.reset();
    tree_ =
        std::make_unique<BT::Tree>(engine_->createTreeFromText(wrapInMainTree(body), blackboard_));
    return *tree_;
  }

  BT::Tree& tree() {
    if (!tree_) {
      throw std::logic_error("TreeFixture::tree(): build() has not been called");
    }
    return *tree_;
  }

  BT::NodeStatus tickOnce() { return tree().tickRoot(); }

  // Tree ticks until the tree finishes; a finished root is reset to IDLE by each tree tick.
  BT::NodeStatus tickUntilDone(std::chrono::milliseconds budget = std::chrono::seconds(5),
                               std::chrono::milliseconds period = std::chrono::milliseconds(5)) {
    return untilDone([this]() { return tickOnce(); }, budget, period);
  }

  // Ticks of the root node itself until it finishes: the finished root keeps its status, as a
  // parent that ticks it again without a halt or reset would find it.
  BT::NodeStatus executeRootUntilDone(
      std::chrono::milliseconds budget = std::chrono::seconds(5),
      std::chrono::milliseconds period = std::chrono::milliseconds(5)) {
    return untilDone([this]() { return tree().rootNode()->executeTick(); }, budget, period);
  }

 private:
  template <typename TickOnce>
  static BT::NodeStatus untilDone(TickOnce tick_once, std::chrono::milliseconds budget,
                                  std::chrono::milliseconds period) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    BT::NodeStatus status = tick_once();
    while (status == BT::NodeStatus::RUNNING && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(period);
      status = tick_once();
    }
    return status;
  }

  rclcpp::Node::SharedPtr node_;
  BT::Blackboard::Ptr blackboard_;
  std::unique_ptr<behavior_tree::BehaviorTreeEngine> engine_;
  std::unique_ptr<BT::Tree> tree_;
};

}  // namespace velmora::testing
