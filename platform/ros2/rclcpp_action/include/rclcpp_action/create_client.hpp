#ifndef RCLCPP_ACTION__CREATE_CLIENT_HPP_
#define RCLCPP_ACTION__CREATE_CLIENT_HPP_

#include <memory>
#include <string>

#include "rcl_action/action_client.h"
#include "rclcpp/callback_group.hpp"
#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp_action/client.hpp"

namespace rclcpp_action {

// The client lives in group (the node's default group when null); note the argument order
// differs from create_server.
template <typename ActionT, typename NodeT>
typename Client<ActionT>::SharedPtr create_client(
    NodeT node, const std::string& name, rclcpp::CallbackGroup::SharedPtr group = nullptr,
    const rcl_action_client_options_t& options = rcl_action_client_get_default_options()) {
  auto node_base = node->get_node_base_interface();
  auto client = std::make_shared<Client<ActionT>>(node_base, name, options);
  rclcpp::detail::add_entity_to_group(node_base, group, client, "waitable");
  rclcpp::detail::Graph::instance().advertise(client->get_action_name(), client);
  return client;
}

}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__CREATE_CLIENT_HPP_
