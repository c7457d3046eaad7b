#ifndef RCLCPP__CLIENT_HPP_
#define RCLCPP__CLIENT_HPP_

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "rclcpp/context.hpp"
#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp/detail/take_entry.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node_interfaces/node_base_interface.hpp"
#include "rclcpp/service.hpp"
#include "rmw/types.h"
#include "rosidl_typesupport_cpp/service_type_support.hpp"

namespace rclcpp {
namespace detail {

// A response future together with the id of the request it answers; move-only.
template <typename FutureT>
struct FutureAndRequestId {
  FutureT future;
  int64_t request_id;

  FutureAndRequestId(FutureT impl, int64_t req_id) : future(std::move(impl)), request_id(req_id) {}

  FutureAndRequestId(FutureAndRequestId&& other) noexcept = default;
  FutureAndRequestId& operator=(FutureAndRequestId&& other) noexcept = default;
  FutureAndRequestId(const FutureAndRequestId& other) = delete;
  FutureAndRequestId& operator=(const FutureAndRequestId& other) = delete;
  ~FutureAndRequestId() = default;

  operator FutureT&() { return this->future; }

  auto get() { return this->future.get(); }
  bool valid() const noexcept { return this->future.valid(); }
  void wait() const { return this->future.wait(); }
  template <class Rep, class Period>
  std::future_status wait_for(const std::chrono::duration<Rep, Period>& timeout_duration) const {
    return this->future.wait_for(timeout_duration);
  }
  template <class Clock, class Duration>
  std::future_status wait_until(
      const std::chrono::time_point<Clock, Duration>& timeout_time) const {
    return this->future.wait_until(timeout_time);
  }
};

}  // namespace detail

class ClientBase : public detail::Entity {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS_NOT_COPYABLE(ClientBase)

  // Validates and expands the name in the node's namespace; throws InvalidServiceNameError.
  ClientBase(rclcpp::node_interfaces::NodeBaseInterface* node_base,
             const std::string& service_name);

  const char* get_service_name() const { return service_name_.c_str(); }

  // Whether a server of this service exists now; false after the context shut down.
  bool service_is_ready() const;

  template <typename RepT = int64_t, typename RatioT = std::milli>
  bool wait_for_service(
      std::chrono::duration<RepT, RatioT> timeout = std::chrono::duration<RepT, RatioT>(-1)) {
    return wait_for_service_nanoseconds(
        std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

 protected:
  virtual bool server_exists() const = 0;
  bool wait_for_service_nanoseconds(std::chrono::nanoseconds timeout);
  // Identifies this client in the request ids it sends (rmw_request_id_t::writer_guid).
  void fill_writer_guid(rmw_request_id_t& id) const;

  const std::string service_name_;

 private:
  std::weak_ptr<rclcpp::Context> context_;
  uint64_t client_id_;
};

// Sends requests to the server of its service name and completes their futures when the
// responses are handled by the executor that owns the client's callback group.
// - Sending with no server is not an error: the future just never completes.
// - remove_pending_request forgets a request: its future breaks (std::future_error) and a late
//   response for it is dropped.
template <typename ServiceT>
class Client : public ClientBase {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS_NOT_COPYABLE(Client)
  using Request = typename ServiceT::Request;
  using Response = typename ServiceT::Response;
  using SharedRequest = typename Request::SharedPtr;
  using SharedResponse = typename Response::SharedPtr;
  using Promise = std::promise<SharedResponse>;
  using SharedPromise = std::shared_ptr<Promise>;
  using Future = std::future<SharedResponse>;
  using SharedFuture = std::shared_future<SharedResponse>;
  using CallbackType = std::function<void(SharedFuture)>;

  struct FutureAndRequestId : detail::FutureAndRequestId<Future> {
    using detail::FutureAndRequestId<Future>::FutureAndRequestId;
    SharedFuture share() noexcept { return this->future.share(); }
  };

  struct SharedFutureAndRequestId : detail::FutureAndRequestId<SharedFuture> {
    using detail::FutureAndRequestId<SharedFuture>::FutureAndRequestId;
  };

  Client(rclcpp::node_interfaces::NodeBaseInterface* node_base, const std::string& service_name)
      : ClientBase(node_base, service_name) {
    (void)rosidl_typesupport_cpp::get_service_type_support_handle<ServiceT>();
  }

  FutureAndRequestId async_send_request(SharedRequest request) {
    Promise promise;
    Future future = promise.get_future();
    const int64_t id = send(*request, Pending{std::move(promise), nullptr, {}});
    return FutureAndRequestId(std::move(future), id);
  }

  template <typename CallbackT,
            typename std::enable_if_t<std::is_invocable_v<CallbackT, SharedFuture>, int> = 0>
  SharedFutureAndRequestId async_send_request(SharedRequest request, CallbackT&& cb) {
    Promise promise;
    SharedFuture future(promise.get_future());
    const int64_t id = send(
        *request, Pending{std::move(promise), CallbackType(std::forward<CallbackT>(cb)), future});
    return SharedFutureAndRequestId(std::move(future), id);
  }

  bool remove_pending_request(int64_t request_id) {
    // Destroying the taken promise (after the lock is released) breaks the future.
    return detail::take_entry(mutex_, pending_, request_id).has_value();
  }

  bool remove_pending_request(const FutureAndRequestId& future) {
    return remove_pending_request(future.request_id);
  }

  bool remove_pending_request(const SharedFutureAndRequestId& future) {
    return remove_pending_request(future.request_id);
  }

  size_t prune_pending_requests() {
    std::map<int64_t, Pending> removed;
    std::lock_guard<std::mutex> lock(mutex_);
    removed.swap(pending_);
    return removed.size();
  }

 protected:
  bool server_exists() const override {
    return detail::Graph::instance().find<Service<ServiceT>>(service_name_) != nullptr;
  }

 private:
  struct Pending {
    Promise promise;
    CallbackType callback;
    SharedFuture shared_future;
  };

  int64_t send(const Request& request, Pending pending) {
    rmw_request_id_t id{};
    fill_writer_guid(id);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      id.sequence_number = ++last_sequence_number_;
      pending_.emplace(id.sequence_number, std::move(pending));
    }
    auto server = detail::Graph::instance().find<Service<ServiceT>>(service_name_);
    if (server) {
      std::weak_ptr<Client> weak_self = std::static_pointer_cast<Client>(shared_from_this());
      const int64_t sequence = id.sequence_number;
      server->receive_request(
          std::make_shared<Request>(request), id, [weak_self, sequence](const Response& response) {
            if (auto self = weak_self.lock()) {
              self->receive_response(sequence, std::make_shared<Response>(response));
            }
          });
    }
    return id.sequence_number;
  }

  // From the server's thread: queue the response for this client's executor.
  void receive_response(int64_t sequence, SharedResponse response) {
    post([this, sequence, response = std::move(response)]() {
      handle_response(sequence, response);
    });
  }

  void handle_response(int64_t sequence, const SharedResponse& response) {
    auto pending = detail::take_entry(mutex_, pending_, sequence);
    if (!pending) {
      return;  // forgotten request: the late response is dropped
    }
    pending->promise.set_value(response);
    if (pending->callback) {
      pending->callback(pending->shared_future);
    }
  }

  std::mutex mutex_;
  int64_t last_sequence_number_ = 0;
  std::map<int64_t, Pending> pending_;
};

}  // namespace rclcpp

#endif  // RCLCPP__CLIENT_HPP_
