// What the recovery motion nodes (RecoveryStraight, RecoveryWait, RecoverySpin) share: each sends
// one goal of the controller action per run, takes the controller ports (controller_ports.hpp)
// and turns its `exec_timeout` port into the execution limit. They differ only in the motion
// fields they fill and in their log lines, which stay in each node's own source so they carry
// its location.
#pragma once

#include <string>
#include <utility>

#include "action/controller_ports.hpp"
#include "behaviortree_cpp_v3/basic_types.h"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/controller.hpp"

namespace behavior_tree {

class RecoveryMotionNode : public BtActionNode<velmora_nav_protocol::action::Controller> {
 public:
  RecoveryMotionNode(const std::string& xml_tag_name, const std::string& action_name,
                     const BT::NodeConfiguration& conf)
      : BtActionNode<velmora_nav_protocol::action::Controller>(xml_tag_name, action_name, conf) {}

 protected:
  // The node's own motion ports, the controller ports of every recovery node and the template's.
  static BT::PortsList recoveryPorts(BT::PortsList motion_ports) {
    return providedCommonPorts(withControllerPorts(std::move(motion_ports)));
  }

  // Reads the port as the double it is declared as, so literals, defaults and double entries all
  // arrive; the narrowing happens only in the float32 goal field. A failed read keeps the field.
  void readMotionPort(const std::string& port, float& goal_field) {
    double value = 0.0;
    if (getInput(port, value)) {
      goal_field = static_cast<float>(value);
    }
  }
};

}  // namespace behavior_tree
