/*
 * Builds clients for the six parameter services of a remote node and wraps the get and set calls
 * as futures. Each call sends one request and returns a shared future at once. The response
 * callback fills that future through a promise and then runs the caller's optional callback.
 * Readiness checks and waits go through the clients one at a time under one deadline. The
 * synchronous client only builds an async client for the node, adding an executor, which by
 * default is a new single-threaded one.
 */
#include "rclcpp/parameter_client.hpp"

#include <algorithm>

#include "rclcpp/executors/single_threaded_executor.hpp"

namespace rclcpp {
namespace {

// The promise is shared with the response callback, which may outlive this call.
template <typename T>
struct Answer {
  // Heap-allocated so that every copy of Answer captured by value in a response lambda fills the
  // same promise; if no response ever arrives, the future never becomes ready.
  std::shared_ptr<std::promise<T>> promise = std::make_shared<std::promise<T>>();
  // Shared so that the same future can be returned to the caller and also handed to the caller's
  // callback.
  std::shared_future<T> future = promise->get_future().share();
};

}  // namespace

// An empty remote name targets this node itself. Each service name is the remote name plus a
// suffix, so "/robot" gives "/robot/get_parameters".
AsyncParametersClient::AsyncParametersClient(const rclcpp::Node::SharedPtr& node,
                                             const std::string& remote_node_name,
                                             const rmw_qos_profile_t& qos_profile,
                                             rclcpp::CallbackGroup::SharedPtr group)
    : remote_node_name_(remote_node_name.empty() ? node->get_fully_qualified_name()
                                                 : remote_node_name) {
  using namespace rcl_interfaces::srv;  // NOLINT: six service types below
  const std::string prefix = remote_node_name_ + "/";
  get_parameters_client_ =
      node->create_client<GetParameters>(prefix + "get_parameters", qos_profile, group);
  get_parameter_types_client_ =
      node->create_client<GetParameterTypes>(prefix + "get_parameter_types", qos_profile, group);
  set_parameters_client_ =
      node->create_client<SetParameters>(prefix + "set_parameters", qos_profile, group);
  set_parameters_atomically_client_ = node->create_client<SetParametersAtomically>(
      prefix + "set_parameters_atomically", qos_profile, group);
  list_parameters_client_ =
      node->create_client<ListParameters>(prefix + "list_parameters", qos_profile, group);
  describe_parameters_client_ =
      node->create_client<DescribeParameters>(prefix + "describe_parameters", qos_profile, group);
}

// Sends all the parameters in one request and returns before the reply arrives; the remote side
// answers with one result per parameter, in request order.
std::shared_future<AsyncParametersClient::SetResults> AsyncParametersClient::set_parameters(
    const std::vector<rclcpp::Parameter>& parameters,
    std::function<void(std::shared_future<SetResults>)> callback) {
  auto request = std::make_shared<rcl_interfaces::srv::SetParameters::Request>();
  for (const auto& parameter : parameters) {
    request->parameters.push_back(parameter.to_parameter_msg());
  }
  Answer<SetResults> answer;
  set_parameters_client_->async_send_request(
      request,
      [answer, callback](rclcpp::Client<rcl_interfaces::srv::SetParameters>::SharedFuture cb_f) {
        // The promise is fulfilled before the callback runs, so the future the callback receives
        // is already ready.
        answer.promise->set_value(cb_f.get()->results);
        if (callback) {
          callback(answer.future);
        }
      });
  return answer.future;
}

std::shared_future<std::vector<rclcpp::Parameter>> AsyncParametersClient::get_parameters(
    const std::vector<std::string>& names,
    std::function<void(std::shared_future<std::vector<rclcpp::Parameter>>)> callback) {
  auto request = std::make_shared<rcl_interfaces::srv::GetParameters::Request>();
  request->names = names;
  Answer<std::vector<rclcpp::Parameter>> answer;
  get_parameters_client_->async_send_request(
      request, [answer, names,
                callback](rclcpp::Client<rcl_interfaces::srv::GetParameters>::SharedFuture cb_f) {
        // Values are paired with the requested names by index, up to the shorter of the two lists.
        // A reply with no values, which the server sends when any name is undeclared, therefore
        // yields an empty vector.
        std::vector<rclcpp::Parameter> parameters;
        const auto& values = cb_f.get()->values;
        for (size_t i = 0; i < values.size() && i < names.size(); ++i) {
          parameters.emplace_back(names[i], rclcpp::ParameterValue(values[i]));
        }
        answer.promise->set_value(parameters);
        if (callback) {
          callback(answer.future);
        }
      });
  return answer.future;
}

bool AsyncParametersClient::service_is_ready() const {
  // Stops at the first client whose service is not yet available.
  return get_parameters_client_->service_is_ready() &&
         get_parameter_types_client_->service_is_ready() &&
         set_parameters_client_->service_is_ready() &&
         list_parameters_client_->service_is_ready() &&
         describe_parameters_client_->service_is_ready();
}

// One deadline covers every wait, so each client gets only the time the earlier waits left. With a
// 1 s timeout and 0.7 s spent on the first client, the next one waits at most 0.3 s.
bool AsyncParametersClient::wait_for_service_nanoseconds(std::chrono::nanoseconds timeout) {
  const std::vector<ClientBase*> needed = {
      get_parameters_client_.get(), get_parameter_types_client_.get(), set_parameters_client_.get(),
      list_parameters_client_.get(), describe_parameters_client_.get()};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (ClientBase* client : needed) {
    auto budget = timeout;
    // A zero or negative timeout is passed to each client unchanged and is not turned into a
    // remaining budget. A positive one is clamped at zero once the deadline has passed.
    if (timeout > std::chrono::nanoseconds::zero()) {
      budget = std::max(std::chrono::nanoseconds::zero(),
                        std::chrono::nanoseconds(deadline - std::chrono::steady_clock::now()));
    }
    // Stops at the first service that does not appear in time.
    if (!client->wait_for_service(budget)) {
      return false;
    }
  }
  return true;
}

// Delegates with a newly made single-threaded executor.
SyncParametersClient::SyncParametersClient(rclcpp::Node::SharedPtr node,
                                           const std::string& remote_node_name,
                                           const rmw_qos_profile_t& qos_profile)
    : SyncParametersClient(std::make_shared<rclcpp::executors::SingleThreadedExecutor>(),
                           std::move(node), remote_node_name, qos_profile) {}

// Passes the remote name and QoS on to the async client, which creates the service clients; an
// empty remote name again means this node.
SyncParametersClient::SyncParametersClient(rclcpp::Executor::SharedPtr executor,
                                           rclcpp::Node::SharedPtr node,
                                           const std::string& remote_node_name,
                                           const rmw_qos_profile_t& qos_profile)
    : executor_(std::move(executor)),
      node_(std::move(node)),
      async_parameters_client_(
          std::make_shared<AsyncParametersClient>(node_, remote_node_name, qos_profile)) {}

}  // namespace rclcpp
