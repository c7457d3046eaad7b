/*
 * Implements the node's public API by delegating to a NodeBaseInterface for identity and callback
 * groups, and to a NodeParameters table for parameters. Construction always declares use_sim_time,
 * and it starts parameter services only if the options ask for them. Parameter getters differ in
 * how they treat undeclared and unset parameters: the single-name getter throws, or returns an
 * unset Parameter when undeclared parameters are allowed. The bool overload and
 * get_parameter_types report those cases as false or PARAMETER_NOT_SET.
 */
#include "rclcpp/node.hpp"

#include <algorithm>

#include "node_parameters.hpp"
#include "rclcpp/detail/names.hpp"
#include "rclcpp/exceptions.hpp"

namespace rclcpp {

Node::Node(const std::string& node_name, const NodeOptions& options)
    : Node(node_name, "", options) {}

Node::Node(const std::string& node_name, const std::string& namespace_, const NodeOptions& options)
    : options_(options),
      node_base_(std::make_shared<node_interfaces::NodeBaseInterface>(node_name, namespace_,
                                                                      options.context())),
      clock_(std::make_shared<Clock>(RCL_ROS_TIME)),
      parameters_(std::make_shared<detail::NodeParameters>(options.allow_undeclared_parameters())) {
  // Declared before the parameter services exist, and after parameters_ is built, which it needs.
  declare_parameter("use_sim_time", ParameterValue(false));
  if (options.start_parameter_services()) {
    parameter_services_ = std::make_unique<detail::ParameterServices>(node_base_, parameters_);
  }
}

Node::~Node() = default;

rclcpp::Logger Node::get_logger() const {
  std::string name = get_namespace();
  std::replace(name.begin(), name.end(), '/', '.');
  // Slashes become dots and the leading one is dropped. For example, namespace "/a/b" and name "n"
  // give "a.b.n", and the root namespace "/" gives just "n".
  name = name == "." ? get_name() : name.substr(1) + "." + get_name();
  return rclcpp::Logger(name);
}

std::string Node::expand_service_name(const std::string& service_name) const {
  return detail::expand_service_name(service_name, get_name(), get_namespace());
}

const ParameterValue& Node::declare_parameter(
    const std::string& name, const ParameterValue& default_value,
    const rcl_interfaces::msg::ParameterDescriptor& parameter_descriptor,
    bool /*ignore_override*/) {
  // A dynamically typed parameter may start unset. A static one needs a value to fix its type.
  if (!parameter_descriptor.dynamic_typing && default_value.get_type() == PARAMETER_NOT_SET) {
    throw exceptions::InvalidParameterTypeException(
        name, "cannot declare a statically typed parameter with an uninitialized value");
  }
  auto descriptor = parameter_descriptor;
  // The descriptor's type is always replaced by the default value's type, whatever the caller put
  // in it.
  descriptor.type = default_value.get_type();
  return parameters_->declare(name, default_value, descriptor);
}

const ParameterValue& Node::declare_parameter(
    const std::string& name, ParameterType type,
    const rcl_interfaces::msg::ParameterDescriptor& parameter_descriptor,
    bool /*ignore_override*/) {
  if (type == PARAMETER_NOT_SET) {
    throw std::invalid_argument(
        "declare_parameter(): the provided parameter type cannot be rclcpp::PARAMETER_NOT_SET");
  }
  auto descriptor = parameter_descriptor;
  descriptor.type = type;
  // Declared with no value, so get_parameter throws ParameterUninitializedException until it is
  // set.
  return parameters_->declare(name, ParameterValue(), descriptor);
}

void Node::undeclare_parameter(const std::string& name) {
  parameters_->undeclare(name);
}

bool Node::has_parameter(const std::string& name) const {
  return parameters_->has(name);
}

rcl_interfaces::msg::SetParametersResult Node::set_parameter(const Parameter& parameter) {
  return set_parameters_atomically({parameter});
}

std::vector<rcl_interfaces::msg::SetParametersResult> Node::set_parameters(
    const std::vector<Parameter>& parameters) {
  std::vector<rcl_interfaces::msg::SetParametersResult> results;
  for (const auto& parameter : parameters) {
    // Each parameter is set on its own, so one refusal does not stop the rest. The results come
    // back in input order.
    results.push_back(set_parameters_atomically({parameter}));
  }
  return results;
}

rcl_interfaces::msg::SetParametersResult Node::set_parameters_atomically(
    const std::vector<Parameter>& parameters) {
  return parameters_->set_atomically(parameters);
}

Parameter Node::get_parameter(const std::string& name) const {
  Parameter parameter;
  if (!parameters_->get(name, parameter)) {
    // An undeclared name, when allowed, yields an unset Parameter instead of throwing. An unset
    // declared parameter still throws below.
    if (options_.allow_undeclared_parameters()) {
      return Parameter(name);
    }
    throw exceptions::ParameterNotDeclaredException(name);
  }
  if (parameter.get_type() == PARAMETER_NOT_SET) {
    throw exceptions::ParameterUninitializedException(name);
  }
  return parameter;
}

bool Node::get_parameter(const std::string& name, Parameter& parameter) const {
  Parameter found;
  if (!parameters_->get(name, found) || found.get_type() == PARAMETER_NOT_SET) {
    return false;
  }
  parameter = found;
  return true;
}

std::vector<Parameter> Node::get_parameters(const std::vector<std::string>& names) const {
  std::vector<Parameter> found;
  for (const auto& name : names) {
    found.push_back(get_parameter(name));
  }
  return found;
}

rcl_interfaces::msg::ParameterDescriptor Node::describe_parameter(const std::string& name) const {
  rcl_interfaces::msg::ParameterDescriptor descriptor;
  if (!parameters_->describe(name, descriptor)) {
    throw exceptions::ParameterNotDeclaredException(name);
  }
  return descriptor;
}

std::vector<uint8_t> Node::get_parameter_types(const std::vector<std::string>& names) const {
  std::vector<uint8_t> types;
  for (const auto& name : names) {
    Parameter parameter;
    // Undeclared names report PARAMETER_NOT_SET, just like declared ones without a value.
    types.push_back(parameters_->get(name, parameter) ? parameter.get_type() : PARAMETER_NOT_SET);
  }
  return types;
}

Node::OnSetParametersCallbackHandle::SharedPtr Node::add_on_set_parameters_callback(
    OnParametersSetCallbackType callback) {
  return parameters_->add_callback(std::move(callback));
}

void Node::remove_on_set_parameters_callback(const OnSetParametersCallbackHandle* const handler) {
  parameters_->remove_callback(handler);
}

}  // namespace rclcpp
