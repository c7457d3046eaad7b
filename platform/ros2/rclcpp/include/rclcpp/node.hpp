/*
 * A Node built on a shared NodeBaseInterface that holds its names, context and callback groups.
 * Clients and services are created through it and put into a callback group by
 * detail::add_entity_to_group, and a service is advertised in detail::Graph::instance() under its
 * expanded name once it sits in its group. Parameters are kept in a detail::NodeParameters object,
 * and the parameter templates convert between C++ types and ParameterValue with
 * ParameterValue::type_of and get.
 */
#ifndef RCLCPP__NODE_HPP_
#define RCLCPP__NODE_HPP_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rcl_interfaces/msg/parameter_descriptor.hpp"
#include "rcl_interfaces/msg/set_parameters_result.hpp"
#include "rclcpp/callback_group.hpp"
#include "rclcpp/client.hpp"
#include "rclcpp/clock.hpp"
#include "rclcpp/context.hpp"
#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp/logger.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node_interfaces/node_base_interface.hpp"
#include "rclcpp/node_interfaces/node_parameters_interface.hpp"
#include "rclcpp/node_options.hpp"
#include "rclcpp/parameter.hpp"
#include "rclcpp/parameter_value.hpp"
#include "rclcpp/service.hpp"
#include "rclcpp/time.hpp"
#include "rmw/qos_profiles.h"
#include "rmw/types.h"

namespace rclcpp {
namespace detail {
// Only declared here; the node holds them through pointers, so their definitions need not be
// visible in this header.
class NodeParameters;
class ParameterServices;
}  // namespace detail

// A ROS 2 node in this process.
// - Needs an initialised context; validates its name and namespace.
// - Owns a default callback group (added with the node) and, unless switched off, the six
//   standard parameter services, which answer remote parameter clients.
// - Parameters must be declared before they are set (unless allowed otherwise); set callbacks
//   can refuse a change with a reason.
class Node : public std::enable_shared_from_this<Node> {
 public:
  // Node derives from enable_shared_from_this, so shared_from_this works only once a shared_ptr,
  // such as make_shared returns, owns the node.
  RCLCPP_SMART_PTR_DEFINITIONS(Node)
  using OnSetParametersCallbackHandle = node_interfaces::OnSetParametersCallbackHandle;
  using OnParametersSetCallbackType = OnSetParametersCallbackHandle::OnSetParametersCallbackType;

  explicit Node(const std::string& node_name, const NodeOptions& options = NodeOptions());
  Node(const std::string& node_name, const std::string& namespace_,
       const NodeOptions& options = NodeOptions());
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // parameter_services_ is a unique_ptr to a type that is incomplete here, so the destructor must
  // be defined where that type is complete.
  virtual ~Node();

  // These pointers point into strings held by node_base_ and stay valid only as long as it lives.
  const char* get_name() const { return node_base_->get_name(); }
  const char* get_namespace() const { return node_base_->get_namespace(); }
  const char* get_fully_qualified_name() const { return node_base_->get_fully_qualified_name(); }
  rclcpp::Logger get_logger() const;
  const NodeOptions& get_node_options() const { return options_; }

  rclcpp::CallbackGroup::SharedPtr create_callback_group(
      rclcpp::CallbackGroupType group_type, bool automatically_add_to_executor_with_node = true) {
    return node_base_->create_callback_group(group_type, automatically_add_to_executor_with_node);
  }

  // The client gets node_base_.get(), a plain pointer that gives it no ownership; a null group
  // means the node's default group, and a foreign group makes add_entity_to_group raise an error.
  template <typename ServiceT>
  typename rclcpp::Client<ServiceT>::SharedPtr create_client(
      const std::string& service_name,
      const rmw_qos_profile_t& qos_profile = rmw_qos_profile_services_default,
      rclcpp::CallbackGroup::SharedPtr group = nullptr) {
    (void)qos_profile;  // every in-process delivery is reliable and in order
    auto client = std::make_shared<rclcpp::Client<ServiceT>>(node_base_.get(), service_name);
    detail::add_entity_to_group(node_base_, group, client, "client");
    return client;
  }

  // Unlike a client, a service gets the name after expand_service_name; qos_profile is ignored in
  // the same way.
  template <typename ServiceT, typename CallbackT>
  typename rclcpp::Service<ServiceT>::SharedPtr create_service(
      const std::string& service_name, CallbackT&& callback,
      const rmw_qos_profile_t& qos_profile = rmw_qos_profile_services_default,
      rclcpp::CallbackGroup::SharedPtr group = nullptr) {
    (void)qos_profile;
    auto service = std::make_shared<rclcpp::Service<ServiceT>>(expand_service_name(service_name),
                                                               std::forward<CallbackT>(callback));
    detail::add_entity_to_group(node_base_, group, service, "service");
    // Advertising comes after joining the group, so a throw from add_entity_to_group leaves
    // nothing registered in the graph.
    detail::Graph::instance().advertise(service->get_service_name(), service);
    return service;
  }

  // Parameters.
  const rclcpp::ParameterValue& declare_parameter(
      const std::string& name, const rclcpp::ParameterValue& default_value,
      const rcl_interfaces::msg::ParameterDescriptor& parameter_descriptor =
          rcl_interfaces::msg::ParameterDescriptor(),
      bool ignore_override = false);
  const rclcpp::ParameterValue& declare_parameter(
      const std::string& name, rclcpp::ParameterType type,
      const rcl_interfaces::msg::ParameterDescriptor& parameter_descriptor =
          rcl_interfaces::msg::ParameterDescriptor{},
      bool ignore_override = false);

  // Stored is the decayed return type of get<ParameterT>(), so the result is a copy; for example
  // declare_parameter<int>("n", 5) goes through get<PARAMETER_INTEGER> and returns int64_t, not
  // int.
  template <typename ParameterT>
  auto declare_parameter(const std::string& name, const ParameterT& default_value,
                         const rcl_interfaces::msg::ParameterDescriptor& parameter_descriptor =
                             rcl_interfaces::msg::ParameterDescriptor(),
                         bool ignore_override = false) {
    using Stored = std::decay_t<decltype(rclcpp::ParameterValue().get<ParameterT>())>;
    // The value returned is whatever the node stored, which get then reads as ParameterT after
    // require checks its type.
    return Stored(declare_parameter(name, rclcpp::ParameterValue(default_value),
                                    parameter_descriptor, ignore_override)
                      .template get<ParameterT>());
  }

  // The type comes from type_of; declare_parameter<std::string>("s") declares PARAMETER_STRING,
  // since std::string is neither integral nor floating but is convertible to string, and returns
  // std::string.
  template <typename ParameterT>
  auto declare_parameter(const std::string& name,
                         const rcl_interfaces::msg::ParameterDescriptor& parameter_descriptor =
                             rcl_interfaces::msg::ParameterDescriptor(),
                         bool ignore_override = false) {
    using Stored = std::decay_t<decltype(rclcpp::ParameterValue().get<ParameterT>())>;
    return Stored(declare_parameter(name, rclcpp::ParameterValue::type_of<ParameterT>(),
                                    parameter_descriptor, ignore_override)
                      .template get<ParameterT>());
  }

  void undeclare_parameter(const std::string& name);
  bool has_parameter(const std::string& name) const;

  rcl_interfaces::msg::SetParametersResult set_parameter(const rclcpp::Parameter& parameter);
  std::vector<rcl_interfaces::msg::SetParametersResult> set_parameters(
      const std::vector<rclcpp::Parameter>& parameters);
  rcl_interfaces::msg::SetParametersResult set_parameters_atomically(
      const std::vector<rclcpp::Parameter>& parameters);

  rclcpp::Parameter get_parameter(const std::string& name) const;
  bool get_parameter(const std::string& name, rclcpp::Parameter& parameter) const;
  // If the lookup fails, parameter keeps its old value; otherwise the static_cast lets ParameterT
  // be narrower than the type get_value returns.
  template <typename ParameterT>
  bool get_parameter(const std::string& name, ParameterT& parameter) const {
    rclcpp::Parameter found;
    if (!get_parameter(name, found)) {
      return false;
    }
    parameter = static_cast<ParameterT>(found.get_value<ParameterT>());
    return true;
  }
  template <typename ParameterT>
  bool get_parameter_or(const std::string& name, ParameterT& parameter,
                        const ParameterT& alternative_value) const {
    // On failure parameter gets alternative_value but the result stays false, so callers can still
    // tell the default was used.
    const bool got = get_parameter(name, parameter);
    if (!got) {
      parameter = alternative_value;
    }
    return got;
  }
  std::vector<rclcpp::Parameter> get_parameters(const std::vector<std::string>& names) const;
  rcl_interfaces::msg::ParameterDescriptor describe_parameter(const std::string& name) const;
  std::vector<uint8_t> get_parameter_types(const std::vector<std::string>& names) const;

  // The node keeps the callback only while the returned handle lives.
  [[nodiscard]] OnSetParametersCallbackHandle::SharedPtr add_on_set_parameters_callback(
      OnParametersSetCallbackType callback);
  void remove_on_set_parameters_callback(const OnSetParametersCallbackHandle* const handler);

  // Time.
  rclcpp::Clock::SharedPtr get_clock() { return clock_; }
  // The const overload hands out ConstSharedPtr, so a const node gives no mutable access to its
  // clock.
  rclcpp::Clock::ConstSharedPtr get_clock() const { return clock_; }
  rclcpp::Time now() const { return clock_->now(); }

  // Executors and spin_node_until_future_complete take this base interface rather than the Node
  // itself.
  rclcpp::node_interfaces::NodeBaseInterface::SharedPtr get_node_base_interface() {
    return node_base_;
  }

 private:
  std::string expand_service_name(const std::string& service_name) const;

  // Kept by value, so get_node_options returns a reference that lives as long as the node.
  NodeOptions options_;
  rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node_base_;
  // Shared so callers of get_clock and now() use the same clock object.
  rclcpp::Clock::SharedPtr clock_;
  std::shared_ptr<detail::NodeParameters> parameters_;
  std::unique_ptr<detail::ParameterServices> parameter_services_;
};

}  // namespace rclcpp

#endif  // RCLCPP__NODE_HPP_
