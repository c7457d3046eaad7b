/*
 * Holds code shared by the action client and server. It validates and expands action names, checks
 * and waits for server readiness, and generates random goal ids. It also supplies the default rcl
 * option structs, both of which give the status topic depth 1 with transient-local durability. The
 * server default additionally keeps finished results for fifteen minutes.
 */
#include <random>

#include "rcl_action/action_client.h"
#include "rcl_action/action_server.h"
#include "rclcpp/detail/names.hpp"
#include "rclcpp/detail/rcl_error.hpp"
#include "rclcpp_action/client.hpp"
#include "rclcpp_action/server.hpp"
#include "rmw/qos_profiles.h"

namespace rclcpp_action {

std::string expand_action_name(const rclcpp::node_interfaces::NodeBaseInterface& node_base,
                               const std::string& action_name, const char* error_prefix) {
  // An empty name is rejected here with the same message the goal service name step would give,
  // before any expansion is tried.
  if (action_name.empty()) {
    throw rclcpp::exceptions::RCLError(RCLCPP_RCL_ERROR_BASE("failed to get goal service name"),
                                       error_prefix);
  }
  try {
    // The name is expanded like a service name against the node's name and namespace.
    // NameValidationError is rethrown as RCLError with the caller's prefix, so callers handle one
    // exception type.
    return rclcpp::detail::expand_service_name(action_name, node_base.get_name(),
                                               node_base.get_namespace());
  } catch (const rclcpp::exceptions::NameValidationError& error) {
    throw rclcpp::exceptions::RCLError(
        RCLCPP_RCL_ERROR_BASE("invalid action name: " + error.error_msg), error_prefix);
  }
}

ClientBase::ClientBase(const rclcpp::node_interfaces::NodeBaseInterface::SharedPtr& node_base,
                       const std::string& action_name)
    : action_name_(
          expand_action_name(*node_base, action_name, "could not initialize rcl action client: ")),
      context_(node_base->get_context()) {}

bool ClientBase::action_server_is_ready() const {
  // The context is held weakly. If it is gone or invalid, the result is false without asking
  // whether a server exists.
  auto context = context_.lock();
  return context && context->is_valid() && server_exists();
}

bool ClientBase::wait_for_action_server_nanoseconds(std::chrono::nanoseconds timeout) {
  return rclcpp::detail::Graph::instance().wait_until([this]() { return action_server_is_ready(); },
                                                      [this]() {
                                                        // The second lambda lets the graph wait see when the
                                                        // context is no longer valid.
                                                        auto context = context_.lock();
                                                        return context && context->is_valid();
                                                      },
                                                      timeout);
}

GoalUUID ClientBase::generate_goal_id() {
  // There is one engine per thread, seeded once from random_device, so threads never share or lock
  // it. uniform_int_distribution is used with int because byte types are not valid for it; each of
  // the 16 bytes gets a value from 0 to 255.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  GoalUUID goal_id;
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& value : goal_id) {
    value = static_cast<uint8_t>(byte(engine));
  }
  return goal_id;
}

}  // namespace rclcpp_action

namespace {

rmw_qos_profile_t status_topic_qos() {
  rmw_qos_profile_t qos = rmw_qos_profile_default;
  // Depth 1 with transient local durability keeps only the latest status array and hands it to
  // subscribers that join later.
  qos.depth = 1;
  qos.durability = RMW_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL;
  return qos;
}

}  // namespace

extern "C" rcl_action_client_options_t rcl_action_client_get_default_options(void) {
  rcl_action_client_options_t options;
  options.goal_service_qos = rmw_qos_profile_services_default;
  options.result_service_qos = rmw_qos_profile_services_default;
  options.cancel_service_qos = rmw_qos_profile_services_default;
  options.feedback_topic_qos = rmw_qos_profile_default;
  options.status_topic_qos = status_topic_qos();
  options.allocator = rcl_get_default_allocator();
  return options;
}

extern "C" rcl_action_server_options_t rcl_action_server_get_default_options(void) {
  rcl_action_server_options_t options;
  options.goal_service_qos = rmw_qos_profile_services_default;
  options.cancel_service_qos = rmw_qos_profile_services_default;
  options.result_service_qos = rmw_qos_profile_services_default;
  options.feedback_topic_qos = rmw_qos_profile_default;
  options.status_topic_qos = status_topic_qos();
  options.allocator = rcl_get_default_allocator();
  // 15 * 60 s is 900 s, or 900,000,000,000 ns. The GoalTable keeps an ended goal's result this
  // long before forget_expired drops it.
  options.result_timeout.nanoseconds = RCL_S_TO_NS(15 * 60);
  return options;
}
