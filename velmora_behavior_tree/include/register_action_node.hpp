// Registration of an action-client node type from its plugin's BT_REGISTER_NODES: the node ID,
// the ports of NodeT::providedPorts() and a builder that hands every new node the plugin's
// default action server name (the node's `server_name` port may override it).
#pragma once

#include <memory>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace behavior_tree {

template <class NodeT>
void registerActionClientNode(BT::BehaviorTreeFactory& factory, const std::string& node_id,
                              const std::string& default_server_name) {
  BT::NodeBuilder builder = [default_server_name](const std::string& name,
                                                  const BT::NodeConfiguration& config) {
    return std::make_unique<NodeT>(name, default_server_name, config);
  };
  factory.registerBuilder<NodeT>(node_id, builder);
}

}  // namespace behavior_tree
