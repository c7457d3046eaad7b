/*
 * Scripts how a remote node answers parameter sets: the constructor registers on_set as the node's
 * set callback, which sleeps for the configured delay and then refuses the whole batch or appends
 * it to accepted_. Tests change refusals and delay under mutex_ while on_set runs on the spinner's
 * thread.
 */
#include "sim_parameter_node.hpp"

#include <thread>

namespace velmora::test {

SimParameterNode::SimParameterNode(const std::string& node_name) : spinner_(node_name) {
  callback_handle_ = node()->add_on_set_parameters_callback(
      [this](const std::vector<rclcpp::Parameter>& parameters) { return on_set(parameters); });
}

SimParameterNode::~SimParameterNode() {
  // Stops spinning first, so on_set cannot run while the members it touches are destroyed.
  spinner_.stop();
}

void SimParameterNode::declare(const std::string& name, const rclcpp::ParameterValue& value) {
  size_t sets_before = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sets_before = accepted_.size();
  }
  // Called without mutex_ held, because declare_parameter runs on_set, which locks the mutex
  // itself.
  node()->declare_parameter(name, value);
  std::lock_guard<std::mutex> lock(mutex_);
  accepted_.resize(sets_before);  // the declaration's initial value is not a set
}

void SimParameterNode::refuse(const std::string& name, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (reason.empty()) {
    refusals_.erase(name);
  } else {
    refusals_[name] = reason;
  }
}

void SimParameterNode::delay_answers(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  delay_ = delay;
}

std::vector<rclcpp::Parameter> SimParameterNode::accepted_sets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

rcl_interfaces::msg::SetParametersResult SimParameterNode::on_set(
    const std::vector<rclcpp::Parameter>& parameters) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    delay = delay_;
  }
  // Sleeps outside the lock, so tests can still call refuse or accepted_sets during the delay.
  std::this_thread::sleep_for(delay);
  rcl_interfaces::msg::SetParametersResult result;
  result.successful = true;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& parameter : parameters) {
    auto refusal = refusals_.find(parameter.get_name());
    // The first refused name decides the reason, and nothing from the batch is recorded: setting
    // {a, b} with b refused leaves accepted_ unchanged.
    if (refusal != refusals_.end()) {
      result.successful = false;
      result.reason = refusal->second;
      return result;
    }
  }
  accepted_.insert(accepted_.end(), parameters.begin(), parameters.end());
  return result;
}

}  // namespace velmora::test
