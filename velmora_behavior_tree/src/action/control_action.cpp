// ControlToGoal: has the controller ("control_to_goal") follow the local path.
#include <limits>
#include <memory>
#include <string>

#include "action/controller_ports.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace behavior_tree {

using velmora_nav_protocol::action::Controller;
using velmora_nav_protocol::action::Controller_Feedback;
using velmora_nav_protocol::action::LocalPlanning_Result;

// - Every tick: the goal is rebuilt from `local_result` (path in frame "map", control value and
//   flags; an unreadable result gives an empty path); a true `path_updated` is written back to
//   false and the goal re-sent while the controller works (a missing entry throws).
// - Feedback: 60 consecutive positive feedbacks (as seen, one per tick) write
//   `controller_success` true, and so does every further one; a negative one writes false and
//   starts the count again.
// - SUCCEEDED: `controller_success` true, the count is kept. SUCCESS.
// - ABORTED: `controller_success` false. FAILURE. CANCELED: the same, but SUCCESS.
// - halt: `controller_success` false, the count starts again.
class ControlAction : public BtActionNode<Controller> {
 public:
  ControlAction(const std::string& xml_tag_name, const std::string& action_name,
                const BT::NodeConfiguration& conf)
      : BtActionNode<Controller>(xml_tag_name, action_name, conf) {
    feedback_count_ = 0;
  }

  static BT::PortsList providedPorts() {
    return providedCommonPorts(withControllerPorts({
        BT::InputPort<LocalPlanning_Result>("local_result",
                                            "Path created by GlobalPlanningAction node"),
    }));
  }

  void on_tick() override {
    read_exec_timeout_port();
    resend_if_path_updated();
    LocalPlanning_Result local_result;
    getInput("local_result", local_result);
    local_result.path.header.frame_id = "map";
    goal_msg_.path = local_result.path;
    goal_msg_.ctrl_value = local_result.ctrl_value;
    goal_msg_.ctrl_flag_a = local_result.ctrl_flag_a;
    goal_msg_.ctrl_flag_b = local_result.ctrl_flag_b;
    goal_msg_.ctrl_flag_c = local_result.ctrl_flag_c;
    goal_msg_.ctrl_flag_d = local_result.ctrl_flag_d;
    readControllerPorts(*this, goal_msg_);
  }

  void on_wait_for_result(std::shared_ptr<const Controller_Feedback> feedback) override {
    if (!feedback) {
      return;
    }
    if (!feedback->is_success) {
      restartProgress();
      return;
    }
    // Saturates instead of overflowing on an endless run of positive feedback.
    if (feedback_count_ < std::numeric_limits<int32_t>::max()) {
      ++feedback_count_;
    }
    if (feedback_count_ > kProgressFeedbacks - 1) {
      setControllerSuccess(true);
    }
  }

  BT::NodeStatus on_success() override {
    LOG_INFO("ControlAction::on_success");
    setControllerSuccess(true);
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override {
    restartProgress();
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override {
    LOG_INFO("ControlAction::on_cancelled");
    restartProgress();
    return BT::NodeStatus::SUCCESS;
  }

  void on_halt() override { restartProgress(); }

 private:
  // Consecutive positive feedbacks that count as progress.
  static constexpr int32_t kProgressFeedbacks = 60;

  void restartProgress() {
    feedback_count_ = 0;
    setControllerSuccess(false);
  }

  void setControllerSuccess(bool value) {
    config().blackboard->set<bool>("controller_success", value);
  }

  int32_t feedback_count_;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::ControlAction>(factory, "ControlToGoal",
                                                                        "control_to_goal");
}
