// Ports and reads shared by the nodes that send a goal of the controller action (ControlToGoal,
// ControlSpin, RecoveryStraight, RecoveryWait, RecoverySpin): the controller that is to run the
// goal, its rate, and the execution limit in seconds that read_exec_timeout_port() takes.
#pragma once

#include <string>

#include "behaviortree_cpp_v3/basic_types.h"
#include "behaviortree_cpp_v3/tree_node.h"
#include "velmora_nav_protocol/action/controller.hpp"

namespace behavior_tree {

// The node's own ports with the controller ports added.
inline BT::PortsList withControllerPorts(BT::PortsList own_ports) {
  own_ports.insert({
      BT::InputPort<std::string>("controller_id"),
      BT::InputPort<int>("exec_timeout", 0, ""),
      BT::InputPort<int>("control_rate", 0, ""),
  });
  return own_ports;
}

// A port that cannot be read keeps the goal's field.
inline void readControllerPorts(const BT::TreeNode& node,
                                velmora_nav_protocol::action::Controller::Goal& goal) {
  node.getInput("controller_id", goal.controller_id);
  node.getInput("control_rate", goal.control_rate);
}

}  // namespace behavior_tree
