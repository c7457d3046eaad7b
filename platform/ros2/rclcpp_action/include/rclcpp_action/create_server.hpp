/*
 * Builds an action server for a node and makes it reachable. The server is constructed from the
 * node's base interface and clock, with the three callbacks moved into it. It is then added to a
 * callback group as a waitable and advertised in the in-process graph. The server is returned only
 * after both steps.
 */
#ifndef RCLCPP_ACTION__CREATE_SERVER_HPP_
#define RCLCPP_ACTION__CREATE_SERVER_HPP_

#include <memory>
#include <string>

#include "rcl_action/action_server.h"
#include "rclcpp/callback_group.hpp"
#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp_action/server.hpp"

namespace rclcpp_action {

// The options come before the group here, unlike create_client.
template <typename ActionT, typename NodeT>
typename Server<ActionT>::SharedPtr create_server(
    NodeT node, const std::string& name, typename Server<ActionT>::GoalCallback handle_goal,
    typename Server<ActionT>::CancelCallback handle_cancel,
    typename Server<ActionT>::AcceptedCallback handle_accepted,
    const rcl_action_server_options_t& options = rcl_action_server_get_default_options(),
    rclcpp::CallbackGroup::SharedPtr group = nullptr) {
  auto node_base = node->get_node_base_interface();
  auto server = std::make_shared<Server<ActionT>>(node_base, node->get_clock(), name, options,
                                                  std::move(handle_goal), std::move(handle_cancel),
                                                  std::move(handle_accepted));
  rclcpp::detail::add_entity_to_group(node_base, group, server, "waitable");
  // Advertised under the expanded name from get_action_name(), not the raw name argument, so
  // clients that expand their name the same way find this server.
  rclcpp::detail::Graph::instance().advertise(server->get_action_name(), server);
  return server;
}

}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__CREATE_SERVER_HPP_
