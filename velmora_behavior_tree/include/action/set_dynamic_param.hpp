// Behaviour-tree action node that sets one parameter of another ROS 2 node whenever the run
// mode changes.
//
// - Value sent: with `target_modes` in the tree, `target_value` for those run modes and
//   `default_value` for every other one; without it, the value of port `value`.
// - Set accepted (or no answer within 100 ms): SUCCESS; while the run mode stays the same,
//   later ticks answer SUCCESS without calling the remote node again.
// - Remote parameter services not ready, set refused, or `value` unreadable: FAILURE; the
//   next attempt comes no sooner than 1000 ms (wall clock) later, whatever the run mode does.
// - No readable run mode yet, or a `target_modes` text that does not parse: FAILURE, nothing
//   sent.
// - A `default_value` or `target_value` that does not convert: the constructor throws.
//
// set_parameters blocks the ticking thread for at most 100 ms, spinning the client's own
// executor there; nothing else waits.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/action_node.h"
#include "logger.hpp"
#include "rclcpp/rclcpp.hpp"

namespace behavior_tree {

template <typename T>
class SetDynamicParam : public BT::SyncActionNode {
 public:
  SetDynamicParam(const std::string& name, const BT::NodeConfiguration& conf)
      : BT::SyncActionNode(name, conf) {
    getInput("node_name", node_name_);
    node_ = config().blackboard->template get<rclcpp::Node::SharedPtr>("node");
    param_client_ = std::make_shared<rclcpp::SyncParametersClient>(
        std::make_shared<rclcpp::executors::SingleThreadedExecutor>(), node_, node_name_,
        rmw_qos_profile_parameters);
    if (!param_client_->wait_for_service(std::chrono::seconds(1))) {
      LOG_WARN("Parameter service not available for node '{}' after waiting", node_name_);
    }
    getInput("parameter", parameter_);
    if (config().input_ports.count("target_modes") != 0) {
      use_target_modes_ = true;
      const std::string parse_error = parseTargetModes();
      if (!parse_error.empty()) {
        LOG_CRITICAL("Failed to parse target modes: {}", parse_error);
        return;
      }
      coverteToParamType(readText("default_value"), default_value_);
      coverteToParamType(readText("target_value"), target_value_);
    }
    initialized_ = true;
  }

  static BT::PortsList providedPorts() {
    return {BT::InputPort<int>("run_mode"),
            BT::InputPort<std::string>("default_value"),
            BT::InputPort<std::string>("target_modes"),
            BT::InputPort<std::string>("target_value"),
            BT::InputPort<std::string>("node_name"),
            BT::InputPort<std::string>("parameter"),
            BT::InputPort<T>("value")};
  }

  // Text of `default_value` / `target_value` to T; throws std::invalid_argument or
  // std::out_of_range when the text holds no number or one out of range.
  void coverteToParamType(const std::string& text, T& destination) const;

 protected:
  BT::NodeStatus tick() override {
    getInput("run_mode", run_mode_);
    if (!initialized_ || run_mode_ == -1) {
      return BT::NodeStatus::FAILURE;
    }
    if (run_mode_ == last_run_mode_ && last_set_success_) {
      return BT::NodeStatus::SUCCESS;
    }
    const auto now = std::chrono::system_clock::now();
    if (!last_set_success_ &&
        now - last_set_time_ < std::chrono::milliseconds(retry_interval_ms_)) {
      return BT::NodeStatus::FAILURE;
    }
    last_set_time_ = now;
    last_set_success_ = false;
    last_run_mode_ = run_mode_;

    T value{};
    if (!chooseValue(value)) {
      return BT::NodeStatus::FAILURE;
    }
    if (!param_client_->service_is_ready()) {
      LOG_ERROR("Failed to set parameter on node '{}': service is not ready", node_name_);
      return BT::NodeStatus::FAILURE;
    }
    const std::vector<rclcpp::Parameter> parameters = {
        rclcpp::Parameter(parameter_, rclcpp::ParameterValue(value))};
    // An empty list means no answer within the time-out; the request has reached the remote
    // node's queue, so the attempt counts as done rather than being repeated every second.
    const auto results = param_client_->set_parameters(parameters, std::chrono::milliseconds(100));
    for (const auto& result : results) {
      if (!result.successful) {
        LOG_CRITICAL("Failed to set parameter on node '{}': {}, may slow down the behavior tree!",
                     node_name_, result.reason);
        return BT::NodeStatus::FAILURE;
      }
    }
    LOG_INFO("Set {} = {} on node '{}' successfully", parameter_, value, node_name_);
    last_set_success_ = true;
    return BT::NodeStatus::SUCCESS;
  }

 private:
  // Run modes separated by ','. Returns the conversion's error text when an item does not
  // convert, else the empty text.
  std::string parseTargetModes() {
    std::istringstream items(readText("target_modes"));
    try {
      for (std::string item; std::getline(items, item, ',');) {
        target_modes_.push_back(std::stoi(item));
      }
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }

  std::string readText(const std::string& port) const {
    std::string text;
    getInput(port, text);
    return text;
  }

  // Without target modes the value comes from port `value`; when that port cannot be read
  // there is no value to send, so the attempt fails instead of sending a made-up one.
  bool chooseValue(T& value) {
    if (use_target_modes_) {
      value = isTargetMode(run_mode_) ? target_value_ : default_value_;
      return true;
    }
    const BT::Result read = getInput("value", value);
    if (!read) {
      LOG_ERROR("Failed to set parameter {} on node '{}': no value to set, {}", parameter_,
                node_name_, read.error());
      return false;
    }
    return true;
  }

  bool isTargetMode(int run_mode) const {
    for (const int mode : target_modes_) {
      if (mode == run_mode) {
        return true;
      }
    }
    return false;
  }

  const std::int64_t retry_interval_ms_ = 1000;
  std::chrono::system_clock::time_point last_set_time_{};
  bool initialized_ = false;
  bool use_target_modes_ = false;
  bool last_set_success_ = false;
  rclcpp::Node::SharedPtr node_;
  std::string node_name_;
  std::string parameter_;
  int run_mode_ = -1;
  int last_run_mode_ = -1;
  std::vector<int> target_modes_;
  T target_value_{};
  T default_value_{};
  std::shared_ptr<rclcpp::SyncParametersClient> param_client_;
};

template <>
inline void SetDynamicParam<double>::coverteToParamType(const std::string& text,
                                                        double& destination) const {
  destination = std::stod(text);
}

// Truncation toward zero decides: 0.9 and -0.5 are false, 2.5 and -1 are true. std::trunc
// gives that answer for every number, also for those beyond the range of int.
template <>
inline void SetDynamicParam<bool>::coverteToParamType(const std::string& text,
                                                      bool& destination) const {
  destination = std::trunc(std::stod(text)) != 0.0;
}

template <>
inline void SetDynamicParam<int>::coverteToParamType(const std::string& text,
                                                     int& destination) const {
  destination = std::stoi(text);
}

}  // namespace behavior_tree
