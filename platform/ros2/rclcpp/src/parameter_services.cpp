/*
 * Serves a node's parameter table over the six standard parameter services. Each service callback
 * captures the shared NodeParameters, so the table lives at least as long as the services. serve
 * names, creates, groups and advertises one service, and the Services struct behind
 * ParameterServices keeps the handles. Sets go through set_reporting_errors, which turns a
 * throwing set_atomically into a refused result. Reads report an undeclared name by emptying the
 * whole reply or, for types, with a not-set entry.
 */
#include <string>

#include "node_parameters.hpp"
#include "rcl_interfaces/srv/describe_parameters.hpp"
#include "rcl_interfaces/srv/get_parameter_types.hpp"
#include "rcl_interfaces/srv/get_parameters.hpp"
#include "rcl_interfaces/srv/list_parameters.hpp"
#include "rcl_interfaces/srv/set_parameters.hpp"
#include "rcl_interfaces/srv/set_parameters_atomically.hpp"
#include "rclcpp/detail/names.hpp"
#include "rclcpp/service.hpp"

namespace rclcpp {
namespace detail {
namespace {

using rcl_interfaces::msg::SetParametersResult;

// A failed set never reaches the remote caller as an exception: it becomes a refused result
// carrying the reason (an undeclared name, and also an empty name, which would otherwise
// take the serving executor down).
SetParametersResult set_reporting_errors(NodeParameters& parameters,
                                         const std::vector<Parameter>& batch) {
  try {
    return parameters.set_atomically(batch);
  } catch (const std::exception& error) {
    SetParametersResult result;
    result.successful = false;
    result.reason = error.what();
    return result;
  }
}

// Keeps request order, so the i-th result of set_parameters answers the i-th parameter.
std::vector<Parameter> from_messages(const std::vector<rcl_interfaces::msg::Parameter>& messages) {
  std::vector<Parameter> converted;
  for (const auto& message : messages) {
    converted.push_back(Parameter::from_parameter_msg(message));
  }
  return converted;
}

}  // namespace

// Holds a reference to each of the six services for as long as ParameterServices exists.
struct ParameterServices::Services {
  std::shared_ptr<ServiceBase> get_parameters;
  std::shared_ptr<ServiceBase> get_parameter_types;
  std::shared_ptr<ServiceBase> set_parameters;
  std::shared_ptr<ServiceBase> set_parameters_atomically;
  std::shared_ptr<ServiceBase> describe_parameters;
  std::shared_ptr<ServiceBase> list_parameters;
};

namespace {

// Expands the relative name node-name/service against the node's name and namespace. It then adds
// the service to the node's default group, through the null group argument, and advertises it in
// Graph under that same expanded name.
template <typename ServiceT, typename CallbackT>
std::shared_ptr<ServiceBase> serve(const node_interfaces::NodeBaseInterface::SharedPtr& node,
                                   const char* service, CallbackT callback) {
  const std::string name = expand_service_name(std::string(node->get_name()) + "/" + service,
                                               node->get_name(), node->get_namespace());
  auto server = std::make_shared<Service<ServiceT>>(name, std::move(callback));
  add_entity_to_group(node, nullptr, server, "service");
  Graph::instance().advertise(name, server);
  return server;
}

}  // namespace

ParameterServices::ParameterServices(const node_interfaces::NodeBaseInterface::SharedPtr& node,
                                     const std::shared_ptr<NodeParameters>& parameters)
    : services_(std::make_unique<Services>()) {
  using namespace rcl_interfaces::srv;  // NOLINT: six service types below
  // Answers in request order. For example, the names [a, missing, b] with missing undeclared yield
  // no values at all, not two.
  services_->get_parameters = serve<GetParameters>(
      node, "get_parameters",
      [parameters](GetParameters::Request::SharedPtr request,
                   GetParameters::Response::SharedPtr response) {
        for (const auto& name : request->names) {
          Parameter parameter;
          if (!parameters->get(name, parameter)) {
            response->values.clear();  // one undeclared name empties the whole answer
            return;
          }
          response->values.push_back(parameter.get_value_message());
        }
      });
  // Unlike get_parameters, an undeclared name does not cut the reply short. It reports
  // PARAMETER_NOT_SET at its position, so the types stay index-aligned with the names.
  services_->get_parameter_types = serve<GetParameterTypes>(
      node, "get_parameter_types",
      [parameters](GetParameterTypes::Request::SharedPtr request,
                   GetParameterTypes::Response::SharedPtr response) {
        for (const auto& name : request->names) {
          Parameter parameter;
          response->types.push_back(parameters->get(name, parameter) ? parameter.get_type()
                                                                     : PARAMETER_NOT_SET);
        }
      });
  // Each parameter is its own one-element atomic batch, so a refused parameter leaves the others
  // applied, and the reply holds one result per parameter.
  services_->set_parameters = serve<SetParameters>(
      node, "set_parameters",
      [parameters](SetParameters::Request::SharedPtr request,
                   SetParameters::Response::SharedPtr response) {
        for (const auto& parameter : from_messages(request->parameters)) {
          response->results.push_back(set_reporting_errors(*parameters, {parameter}));
        }
      });
  // The whole request is one batch: either every value is applied or none is, and there is a
  // single result.
  services_->set_parameters_atomically = serve<SetParametersAtomically>(
      node, "set_parameters_atomically",
      [parameters](SetParametersAtomically::Request::SharedPtr request,
                   SetParametersAtomically::Response::SharedPtr response) {
        response->result = set_reporting_errors(*parameters, from_messages(request->parameters));
      });
  services_->describe_parameters =
      serve<DescribeParameters>(node, "describe_parameters",
                                [parameters](DescribeParameters::Request::SharedPtr request,
                                             DescribeParameters::Response::SharedPtr response) {
                                  // Same rule as get_parameters: one undeclared name leaves the
                                  // descriptor list empty.
                                  for (const auto& name : request->names) {
                                    rcl_interfaces::msg::ParameterDescriptor descriptor;
                                    if (!parameters->describe(name, descriptor)) {
                                      response->descriptors.clear();
                                      return;
                                    }
                                    response->descriptors.push_back(descriptor);
                                  }
                                });
  services_->list_parameters = serve<ListParameters>(
      node, "list_parameters",
      [parameters](ListParameters::Request::SharedPtr request,
                   ListParameters::Response::SharedPtr response) {
        // Filtering by prefixes and depth is done in NodeParameters::list.
        response->result = parameters->list(request->prefixes, request->depth);
      });
}

// Defined here and not in the header because unique_ptr needs the complete Services type to delete
// it.
ParameterServices::~ParameterServices() = default;

}  // namespace detail
}  // namespace rclcpp
