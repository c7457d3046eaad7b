/*
 * Parameter clients for a remote node. AsyncParametersClient holds one rclcpp::Client per
 * parameter service and returns shared futures; SyncParametersClient wraps one and makes each call
 * blocking by spinning its local node on an executor until the future completes or the time-out
 * passes. Time-outs of any duration type are converted to nanoseconds before use, and the default
 * of -1 stays negative through the conversion.
 */
#ifndef RCLCPP__PARAMETER_CLIENT_HPP_
#define RCLCPP__PARAMETER_CLIENT_HPP_

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "rcl_interfaces/msg/set_parameters_result.hpp"
#include "rcl_interfaces/srv/describe_parameters.hpp"
#include "rcl_interfaces/srv/get_parameter_types.hpp"
#include "rcl_interfaces/srv/get_parameters.hpp"
#include "rcl_interfaces/srv/list_parameters.hpp"
#include "rcl_interfaces/srv/set_parameters.hpp"
#include "rcl_interfaces/srv/set_parameters_atomically.hpp"
#include "rclcpp/client.hpp"
#include "rclcpp/executor.hpp"
#include "rclcpp/executors.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node.hpp"
#include "rclcpp/parameter.hpp"
#include "rmw/qos_profiles.h"

namespace rclcpp {

// Talks to the parameter services of a remote node (the local node itself when the name is
// empty; relative names expand in the local node's namespace).
class AsyncParametersClient {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS(AsyncParametersClient)
  using SetResults = std::vector<rcl_interfaces::msg::SetParametersResult>;

  AsyncParametersClient(const rclcpp::Node::SharedPtr& node,
                        const std::string& remote_node_name = "",
                        const rmw_qos_profile_t& qos_profile = rmw_qos_profile_parameters,
                        rclcpp::CallbackGroup::SharedPtr group = nullptr);

  std::shared_future<SetResults> set_parameters(
      const std::vector<rclcpp::Parameter>& parameters,
      std::function<void(std::shared_future<SetResults>)> callback = nullptr);

  std::shared_future<std::vector<rclcpp::Parameter>> get_parameters(
      const std::vector<std::string>& names,
      std::function<void(std::shared_future<std::vector<rclcpp::Parameter>>)> callback = nullptr);

  // True when get_parameters, get_parameter_types, set_parameters, list_parameters and
  // describe_parameters all have a server.
  bool service_is_ready() const;

  // For example the default -1 ms becomes -1000000 ns; the sign is kept and passed on unchanged.
  template <typename RepT = int64_t, typename RatioT = std::milli>
  bool wait_for_service(
      std::chrono::duration<RepT, RatioT> timeout = std::chrono::duration<RepT, RatioT>(-1)) {
    return wait_for_service_nanoseconds(
        std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

  const std::string& get_remote_node_name() const { return remote_node_name_; }

 private:
  // One non-template function behind the template, so every duration type ends up in the same
  // out-of-line code.
  bool wait_for_service_nanoseconds(std::chrono::nanoseconds timeout);

  std::string remote_node_name_;
  rclcpp::Client<rcl_interfaces::srv::GetParameters>::SharedPtr get_parameters_client_;
  rclcpp::Client<rcl_interfaces::srv::GetParameterTypes>::SharedPtr get_parameter_types_client_;
  rclcpp::Client<rcl_interfaces::srv::SetParameters>::SharedPtr set_parameters_client_;
  rclcpp::Client<rcl_interfaces::srv::SetParametersAtomically>::SharedPtr
      set_parameters_atomically_client_;
  rclcpp::Client<rcl_interfaces::srv::ListParameters>::SharedPtr list_parameters_client_;
  rclcpp::Client<rcl_interfaces::srv::DescribeParameters>::SharedPtr describe_parameters_client_;
};

// Blocking parameter calls: each call adds the local node to the client's executor, spins it
// until the answer arrives or the time-out passes, and removes the node again.
// - set_parameters/get_parameters return an empty list when no answer came in time.
// - A node that already belongs to another executor makes the call throw (after sending).
class SyncParametersClient {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS(SyncParametersClient)

  explicit SyncParametersClient(rclcpp::Node::SharedPtr node,
                                const std::string& remote_node_name = "",
                                const rmw_qos_profile_t& qos_profile = rmw_qos_profile_parameters);

  // Uses the caller's executor; the node is added to it only for the length of each blocking call
  // and removed afterwards, even when the spin throws.
  SyncParametersClient(rclcpp::Executor::SharedPtr executor, rclcpp::Node::SharedPtr node,
                       const std::string& remote_node_name = "",
                       const rmw_qos_profile_t& qos_profile = rmw_qos_profile_parameters);

  // The request is sent before waiting, so it may still be applied remotely when this returns an
  // empty list after a time-out.
  template <typename RepT = int64_t, typename RatioT = std::milli>
  std::vector<rcl_interfaces::msg::SetParametersResult> set_parameters(
      const std::vector<rclcpp::Parameter>& parameters,
      std::chrono::duration<RepT, RatioT> timeout = std::chrono::duration<RepT, RatioT>(-1)) {
    auto future = async_parameters_client_->set_parameters(parameters);
    return wait_for(future, std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

  // An empty list can mean a time-out, an interruption or an empty answer; the return value alone
  // does not tell them apart.
  template <typename RepT = int64_t, typename RatioT = std::milli>
  std::vector<rclcpp::Parameter> get_parameters(
      const std::vector<std::string>& parameter_names,
      std::chrono::duration<RepT, RatioT> timeout = std::chrono::duration<RepT, RatioT>(-1)) {
    auto future = async_parameters_client_->get_parameters(parameter_names);
    return wait_for(future, std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

  bool service_is_ready() const { return async_parameters_client_->service_is_ready(); }

  template <typename RepT = int64_t, typename RatioT = std::milli>
  bool wait_for_service(
      std::chrono::duration<RepT, RatioT> timeout = std::chrono::duration<RepT, RatioT>(-1)) {
    return async_parameters_client_->wait_for_service(timeout);
  }

 private:
  // spin_node_until_future_complete adds node_ to executor_, spins, and removes it on exit; only
  // SUCCESS reads the future, while INTERRUPTED or TIMEOUT give a default-constructed T, an empty
  // vector for both callers.
  template <typename T>
  T wait_for(const std::shared_future<T>& future, std::chrono::nanoseconds timeout) {
    const auto outcome = rclcpp::executors::spin_node_until_future_complete(
        *executor_, node_->get_node_base_interface(), future, timeout);
    return outcome == rclcpp::FutureReturnCode::SUCCESS ? future.get() : T();
  }

  // Shared, so one executor can serve several clients; between calls node_ is not left in it.
  rclcpp::Executor::SharedPtr executor_;
  rclcpp::Node::SharedPtr node_;
  AsyncParametersClient::SharedPtr async_parameters_client_;
};

}  // namespace rclcpp

#endif  // RCLCPP__PARAMETER_CLIENT_HPP_
