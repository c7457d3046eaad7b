// A node's parameter table: declarations, typed sets, and the on-set callbacks that may refuse.
#ifndef RCLCPP_SRC__NODE_PARAMETERS_HPP_
#define RCLCPP_SRC__NODE_PARAMETERS_HPP_

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rcl_interfaces/msg/list_parameters_result.hpp"
#include "rcl_interfaces/msg/parameter_descriptor.hpp"
#include "rcl_interfaces/msg/set_parameters_result.hpp"
#include "rclcpp/node_interfaces/node_base_interface.hpp"
#include "rclcpp/node_interfaces/node_parameters_interface.hpp"
#include "rclcpp/parameter.hpp"

namespace rclcpp {
namespace detail {

class NodeParameters {
 public:
  using CallbackHandle = node_interfaces::OnSetParametersCallbackHandle;

  explicit NodeParameters(bool allow_undeclared) : allow_undeclared_(allow_undeclared) {}

  // The descriptor's type is the declared type; callbacks see the initial value if it is set.
  const ParameterValue& declare(const std::string& name, const ParameterValue& default_value,
                                rcl_interfaces::msg::ParameterDescriptor descriptor);
  void undeclare(const std::string& name);
  bool has(const std::string& name) const;

  // Applies all or nothing; throws ParameterNotDeclaredException for an undeclared name.
  rcl_interfaces::msg::SetParametersResult set_atomically(const std::vector<Parameter>& parameters);

  // False for an undeclared name (the caller decides whether that is an error).
  bool get(const std::string& name, Parameter& parameter) const;
  bool describe(const std::string& name, rcl_interfaces::msg::ParameterDescriptor& out) const;
  rcl_interfaces::msg::ListParametersResult list(const std::vector<std::string>& prefixes,
                                                 uint64_t depth) const;

  CallbackHandle::SharedPtr add_callback(CallbackHandle::OnSetParametersCallbackType callback);
  void remove_callback(const CallbackHandle* handle);

 private:
  struct Info {
    ParameterValue value;
    rcl_interfaces::msg::ParameterDescriptor descriptor;
  };

  rcl_interfaces::msg::SetParametersResult check(const std::vector<Parameter>& parameters) const;
  rcl_interfaces::msg::SetParametersResult run_callbacks(const std::vector<Parameter>& parameters);

  const bool allow_undeclared_;
  mutable std::recursive_mutex mutex_;
  bool in_callback_ = false;
  std::map<std::string, Info> parameters_;
  std::list<std::weak_ptr<CallbackHandle>> callbacks_;
};

// The six standard parameter services of a node, in its default callback group.
class ParameterServices {
 public:
  ParameterServices(const node_interfaces::NodeBaseInterface::SharedPtr& node_base,
                    const std::shared_ptr<NodeParameters>& parameters);
  ~ParameterServices();

 private:
  struct Services;
  std::unique_ptr<Services> services_;
};

}  // namespace detail
}  // namespace rclcpp

#endif  // RCLCPP_SRC__NODE_PARAMETERS_HPP_
