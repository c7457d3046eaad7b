// A scripted server of the node's action and a tree holding that node, built by the engine.
// The tree gives the server a whole second to accept inside one tick, so what a test sees never
// depends on how busy the machine is.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "action_test_support.hpp"
#include "log_capture.hpp"
#include "sim_action_server.hpp"
#include "tree_fixture.hpp"

namespace velmora::testing {

template <typename ActionT>
class ServedNode {
 public:
  using Script = velmora::test::GoalScript<ActionT>;
  using Goal = typename ActionT::Goal;
  using Result = typename ActionT::Result;

  ServedNode(const std::string& plugin, const std::string& server_name)
      : server_(server_name),
        fixture_({plugin}, std::chrono::seconds(2), std::chrono::seconds(1)) {}

  velmora::test::SimActionServer<ActionT>& server() { return server_; }
  BT::Blackboard::Ptr blackboard() const { return fixture_.blackboard(); }
  TreeFixture& fixture() { return fixture_; }
  BT::TreeNode& node() { return *fixture_.tree().rootNode(); }

  void build(const std::string& xml) { fixture_.build(xml); }
  BT::NodeStatus tick() { return fixture_.tickOnce(); }
  BT::NodeStatus run() { return fixture_.tickUntilDone(); }

  // Runs one more goal of the same node instance: a finished node evaluates its stored result
  // again until it is halted.
  BT::NodeStatus runAgain() {
    fixture_.tree().haltTree();
    return run();
  }

  // Runs the node to its end with standard output captured into `lines`.
  BT::NodeStatus runCapturing(std::vector<std::string>& lines) {
    velmora::test::StdoutCapture capture;
    const BT::NodeStatus status = run();
    lines = capture.stop();
    return status;
  }

  Goal lastGoal() const {
    const auto goals = server_.goals();
    return goals.empty() ? Goal() : goals.back();
  }

  template <typename T>
  T entry(const std::string& key, T fallback) const {
    return entryOr<T>(fixture_.blackboard(), key, fallback);
  }

 private:
  velmora::test::SimActionServer<ActionT> server_;
  TreeFixture fixture_;
};

// The manifest entry of one port of a registered node ID, as built trees carry it.
inline const BT::PortInfo& portOf(TreeFixture& fixture, const std::string& node_id,
                                  const std::string& port) {
  return fixture.tree().manifests.at(node_id).ports.at(port);
}

}  // namespace velmora::testing
