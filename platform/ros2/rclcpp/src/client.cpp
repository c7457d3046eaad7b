/*
 * Builds the client side of a service: each client gets a process-unique id, a fully expanded
 * service name and a weak link to its node's context. The id is also written into request ids, so
 * replies can be matched back to this client.
 */
#include "rclcpp/client.hpp"

#include <atomic>

#include "rclcpp/detail/names.hpp"
#include "rclcpp/exceptions.hpp"

namespace rclcpp {
namespace {
// Atomic, so clients created on different threads still get distinct ids.
std::atomic<uint64_t> g_next_client_id{1};
}  // namespace

// The service name is expanded once, here, against the node's name and namespace.
ClientBase::ClientBase(rclcpp::node_interfaces::NodeBaseInterface* node_base,
                       const std::string& service_name)
    : detail::Entity(detail::EntityKind::Client),
      service_name_(detail::expand_service_name(service_name, node_base->get_name(),
                                                node_base->get_namespace())),
      context_(node_base->get_context()),
      client_id_(g_next_client_id.fetch_add(1)) {}

bool ClientBase::service_is_ready() const {
  auto context = context_.lock();
  // A context that has been destroyed or shut down reports the service as not ready, even if a
  // server exists.
  return context && context->is_valid() && server_exists();
}

bool ClientBase::wait_for_service_nanoseconds(std::chrono::nanoseconds timeout) {
  // Waits on the shared graph until the service is ready, the context stops being valid or the
  // timeout passes.
  return detail::Graph::instance().wait_until([this]() { return service_is_ready(); },
                                              [this]() {
                                                auto context = context_.lock();
                                                return context && context->is_valid();
                                              },
                                              timeout);
}

void ClientBase::fill_writer_guid(rmw_request_id_t& id) const {
  static_assert(sizeof(id.writer_guid) >= sizeof(client_id_), "guid too small");
  // Copies the client id into the leading bytes of writer_guid and leaves the rest of the array as
  // it was. Together with the sequence number, the whole array forms the key that Service uses to
  // match a reply.
  std::memcpy(id.writer_guid, &client_id_, sizeof(client_id_));
}

}  // namespace rclcpp
