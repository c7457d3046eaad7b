// RecoveryWait: has the controller ("wait_controller") keep the robot still for a while.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "action/recovery_motion_node.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"

namespace behavior_tree {

// - Every tick: `wait_time` := |`wait_duration`| x 1,000,000 (a duration of 0 or less is
//   warned about first; an unreadable one counts as 0), truncated to an unsigned 32-bit
//   number and held at its largest value; a NaN gives 0. Controller id and rate as given.
// - SUCCEEDED: SUCCESS. ABORTED or the execution limit: FAILURE. CANCELED: SUCCESS.
class RecoveryWait : public RecoveryMotionNode {
 public:
  using RecoveryMotionNode::RecoveryMotionNode;

  static BT::PortsList providedPorts() {
    return recoveryPorts({BT::InputPort<double>("wait_duration", 1.0, "Wait time")});
  }

  void on_tick() override {
    read_exec_timeout_port();
    double duration = 0.0;
    getInput("wait_duration", duration);
    if (duration <= 0.0) {
      LOG_WARN("Wait duration is negative or zero ({}). Setting to positive.", duration);
      duration = -duration;
    }
    goal_msg_.wait_time = millionthsOf(duration);
    readControllerPorts(*this, goal_msg_);
  }

  BT::NodeStatus on_aborted() override {
    LOG_INFO("RecoveryWait::on_aborted");
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override {
    LOG_INFO("RecoveryWait::on_cancelled");
    return BT::NodeStatus::SUCCESS;
  }

 private:
  // A plain cast of a NaN or of a value beyond the field's range is undefined, hence the guards.
  static uint32_t millionthsOf(double duration) {
    const double millionths = duration * 1000000.0;
    if (std::isnan(millionths) || millionths <= 0.0) {
      return 0;
    }
    if (millionths >= 4294967296.0) {
      return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(millionths);
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::RecoveryWait>(factory, "RecoveryWait",
                                                                       "wait_controller");
}
