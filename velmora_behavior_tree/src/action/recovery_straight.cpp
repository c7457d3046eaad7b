// RecoveryStraight: has the controller ("straight_controller") back the robot up in a straight
// line.
#include <string>

#include "action/recovery_motion_node.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"

namespace behavior_tree {

// - Every tick: the goal takes `straight_dist` and `straight_speed` (as float32), the controller
//   id and rate; a port that cannot be read keeps the field of the previous goal.
// - SUCCEEDED: SUCCESS. ABORTED or the execution limit: FAILURE. CANCELED: SUCCESS.
class RecoveryStraight : public RecoveryMotionNode {
 public:
  using RecoveryMotionNode::RecoveryMotionNode;

  static BT::PortsList providedPorts() {
    return recoveryPorts({
        BT::InputPort<double>("straight_dist", 0.15, "Distance to backup"),
        BT::InputPort<double>("straight_speed", 0.025, "Speed at which to backup"),
    });
  }

  void on_tick() override {
    read_exec_timeout_port();
    readControllerPorts(*this, goal_msg_);
    readMotionPort("straight_dist", goal_msg_.straight_dist);
    readMotionPort("straight_speed", goal_msg_.straight_speed);
  }

  BT::NodeStatus on_success() override {
    LOG_DEBUG("RecoveryStraight::on_success");
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override {
    LOG_INFO("RecoveryStraight::on_aborted");
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override {
    LOG_INFO("RecoveryStraight::on_cancelled");
    return BT::NodeStatus::SUCCESS;
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::RecoveryStraight>(
      factory, "RecoveryStraight", "straight_controller");
}
