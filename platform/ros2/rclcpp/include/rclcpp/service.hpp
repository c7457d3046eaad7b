#ifndef RCLCPP__SERVICE_HPP_
#define RCLCPP__SERVICE_HPP_

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp/detail/take_entry.hpp"
#include "rclcpp/macros.hpp"
#include "rmw/types.h"
#include "rosidl_typesupport_cpp/service_type_support.hpp"

namespace rclcpp {

class ServiceBase : public detail::Entity {
 public:
  explicit ServiceBase(std::string service_name)
      : detail::Entity(detail::EntityKind::Service), service_name_(std::move(service_name)) {}

  const char* get_service_name() const { return service_name_.c_str(); }

 protected:
  const std::string service_name_;
};

// Answers the requests that clients of the same service name send through the graph.
// - The callback runs in the executor that owns the service's callback group.
// - Callbacks taking a response answer when they return; the deferred forms (no response
//   argument) answer later through send_response.
// - An exception from the callback leaves the spin of that executor; that request stays unanswered.
template <typename ServiceT>
class Service : public ServiceBase {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS_NOT_COPYABLE(Service)
  using Request = typename ServiceT::Request;
  using Response = typename ServiceT::Response;
  using SharedRequest = std::shared_ptr<Request>;
  using SharedResponse = std::shared_ptr<Response>;
  // Delivers one response to the client that sent the request.
  using Reply = std::function<void(const Response&)>;

  template <typename CallbackT>
  Service(const std::string& expanded_service_name, CallbackT&& callback)
      : ServiceBase(expanded_service_name),
        handler_(make_handler(std::forward<CallbackT>(callback))) {
    (void)rosidl_typesupport_cpp::get_service_type_support_handle<ServiceT>();
  }

  // Answers a request that a deferred callback kept; unknown or answered ids are ignored.
  void send_response(rmw_request_id_t& req_id, Response& response) {
    const auto reply = detail::take_entry(mutex_, deferred_, key_of(req_id));
    if (reply) {
      (*reply)(response);
    }
  }

  // Entry point for clients, from any thread: queues the request for this service's executor.
  void receive_request(SharedRequest request, const rmw_request_id_t& header, Reply reply) {
    post([this, request = std::move(request), header, reply = std::move(reply)]() {
      handle_request(request, header, reply);
    });
  }

 private:
  // Runs the user callback; returns whether the response is complete (not deferred).
  using Handler =
      std::function<bool(const std::shared_ptr<Service>&, const std::shared_ptr<rmw_request_id_t>&,
                         const SharedRequest&, const SharedResponse&)>;
  using RequestKey = std::pair<std::string, int64_t>;

  template <typename CallbackT>
  static Handler make_handler(CallbackT&& callback) {
    using Header = std::shared_ptr<rmw_request_id_t>;
    using Self = std::shared_ptr<Service>;
    std::decay_t<CallbackT> cb(std::forward<CallbackT>(callback));
    if constexpr (std::is_invocable_v<decltype(cb)&, SharedRequest, SharedResponse>) {
      return [cb](const Self&, const Header&, const SharedRequest& req,
                  const SharedResponse& res) mutable {
        cb(req, res);
        return true;
      };
    } else if constexpr (std::is_invocable_v<decltype(cb)&, Header, SharedRequest,
                                             SharedResponse>) {
      return [cb](const Self&, const Header& h, const SharedRequest& req,
                  const SharedResponse& res) mutable {
        cb(h, req, res);
        return true;
      };
    } else if constexpr (std::is_invocable_v<decltype(cb)&, Header, SharedRequest>) {
      return [cb](const Self&, const Header& h, const SharedRequest& req,
                  const SharedResponse&) mutable {
        cb(h, req);
        return false;
      };
    } else {
      static_assert(std::is_invocable_v<decltype(cb)&, Self, Header, SharedRequest>,
                    "unsupported service callback signature");
      return [cb](const Self& self, const Header& h, const SharedRequest& req,
                  const SharedResponse&) mutable {
        cb(self, h, req);
        return false;
      };
    }
  }

  static RequestKey key_of(const rmw_request_id_t& id) {
    return {std::string(reinterpret_cast<const char*>(id.writer_guid), sizeof(id.writer_guid)),
            id.sequence_number};
  }

  void handle_request(const SharedRequest& request, const rmw_request_id_t& header,
                      const Reply& reply) {
    auto header_ptr = std::make_shared<rmw_request_id_t>(header);
    auto response = std::make_shared<Response>();
    {
      // Registered before the callback runs, so a deferred answer from another thread finds it.
      std::lock_guard<std::mutex> lock(mutex_);
      deferred_[key_of(header)] = reply;
    }
    auto self = std::static_pointer_cast<Service>(shared_from_this());
    const bool complete = handler_(self, header_ptr, request, response);
    if (complete) {
      send_response(*header_ptr, *response);
    }
  }

  Handler handler_;
  std::mutex mutex_;
  std::map<RequestKey, Reply> deferred_;
};

}  // namespace rclcpp

#endif  // RCLCPP__SERVICE_HPP_
