// RecoverySpin: has the controller ("recovery_spin_controller") turn the robot by an amount.
#include <string>

#include "action/recovery_motion_node.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"

namespace behavior_tree {

// - Every tick: the goal takes `spin_dist` (as float32), the controller id and rate; a port that
//   cannot be read keeps the field of the previous goal.
// - SUCCEEDED: SUCCESS. ABORTED or the execution limit: FAILURE. CANCELED: SUCCESS.
class RecoverySpin : public RecoveryMotionNode {
 public:
  using RecoveryMotionNode::RecoveryMotionNode;

  static BT::PortsList providedPorts() {
    return recoveryPorts({BT::InputPort<double>("spin_dist", 0.025, "")});
  }

  void on_tick() override {
    read_exec_timeout_port();
    readControllerPorts(*this, goal_msg_);
    readMotionPort("spin_dist", goal_msg_.spin_dist);
  }

  BT::NodeStatus on_success() override {
    LOG_DEBUG("RecoverySpin::on_success");
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override {
    LOG_INFO("RecoverySpin::on_aborted");
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override {
    LOG_INFO("RecoverySpin::on_cancelled");
    return BT::NodeStatus::SUCCESS;
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::RecoverySpin>(factory, "RecoverySpin",
                                                                       "recovery_spin_controller");
}
