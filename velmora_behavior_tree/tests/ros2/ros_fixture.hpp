// Initialises ROS 2 for each test and shuts it down afterwards.
#ifndef VELMORA_TESTS_ROS2__ROS_FIXTURE_HPP_
#define VELMORA_TESTS_ROS2__ROS_FIXTURE_HPP_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rclcpp/rclcpp.hpp"

class RosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* argv[] = {"test"};
    rclcpp::init(1, argv, rclcpp::InitOptions(), rclcpp::SignalHandlerOptions::None);
  }
  void TearDown() override { rclcpp::shutdown(); }
};

// A node whose client group runs only in a private executor, as the system's nodes do.
class PrivateExecutorTest : public RosTest {
 protected:
  void start(const std::string& node_name, rclcpp::CallbackGroupType type, bool auto_add) {
    node_ = std::make_shared<rclcpp::Node>(node_name);
    group_ = node_->create_callback_group(type, auto_add);
    executor_ = std::make_unique<rclcpp::executors::SingleThreadedExecutor>();
    executor_->add_callback_group(group_, node_->get_node_base_interface());
  }

  void TearDown() override {
    executor_.reset();
    RosTest::TearDown();
  }

  rclcpp::Node::SharedPtr node_;
  rclcpp::CallbackGroup::SharedPtr group_;
  std::unique_ptr<rclcpp::executors::SingleThreadedExecutor> executor_;
};

#endif  // VELMORA_TESTS_ROS2__ROS_FIXTURE_HPP_
