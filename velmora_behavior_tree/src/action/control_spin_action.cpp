// ControlSpin: has the controller ("spin_controller") turn the robot to a target yaw taken from
// the global or the local planning result.
#include <optional>
#include <string>

#include "action/controller_ports.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace behavior_tree {

using velmora_nav_protocol::action::Controller;
using velmora_nav_protocol::action::GlobalPlanning_Result;
using velmora_nav_protocol::action::LocalPlanning_Result;

// - Every tick: `target_yaw` := the yaw that `type` names ("start_target_yaw", "end_target_yaw"
//   of `global_result`, "local_start_target_yaw", "local_end_target_yaw" of `local_result`;
//   exact, case-sensitive). Any other or no `type` keeps the yaw of the previous goal (0 at
//   first); an unreadable result gives 0. A true `path_updated` is written back to false and
//   the goal re-sent while the controller works (a missing entry throws).
// - SUCCEEDED: SUCCESS. ABORTED or the execution limit: FAILURE. CANCELED: SUCCESS.
class ControlSpinAction : public BtActionNode<Controller> {
 public:
  ControlSpinAction(const std::string& xml_tag_name, const std::string& action_name,
                    const BT::NodeConfiguration& conf)
      : BtActionNode<Controller>(xml_tag_name, action_name, conf) {}

  static BT::PortsList providedPorts() {
    return providedCommonPorts(withControllerPorts({
        BT::InputPort<GlobalPlanning_Result>("global_result",
                                             "Path created by GlobalPlanningAction node"),
        BT::InputPort<LocalPlanning_Result>("local_result",
                                            "Path created by GlobalPlanningAction node"),
        BT::InputPort<std::string>("type"),
    }));
  }

  void on_tick() override {
    read_exec_timeout_port();
    resend_if_path_updated();
    GlobalPlanning_Result global_result;
    getInput("global_result", global_result);
    LocalPlanning_Result local_result;
    getInput("local_result", local_result);
    std::string type;
    getInput("type", type);
    if (const auto yaw = yawNamedBy(type, global_result, local_result)) {
      goal_msg_.target_yaw = *yaw;
    }
    readControllerPorts(*this, goal_msg_);
  }

  BT::NodeStatus on_success() override {
    LOG_DEBUG("ControlSpinAction::on_success");
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override {
    LOG_INFO("ControlSpinAction::on_aborted");
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override {
    LOG_INFO("ControlSpinAction::on_cancelled");
    return BT::NodeStatus::SUCCESS;
  }

 private:
  static std::optional<float> yawNamedBy(const std::string& type,
                                         const GlobalPlanning_Result& global_result,
                                         const LocalPlanning_Result& local_result) {
    if (type == "start_target_yaw") {
      return global_result.start_target_yaw;
    }
    if (type == "end_target_yaw") {
      return global_result.end_target_yaw;
    }
    if (type == "local_start_target_yaw") {
      return local_result.start_target_yaw;
    }
    if (type == "local_end_target_yaw") {
      return local_result.end_target_yaw;
    }
    return std::nullopt;
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::ControlSpinAction>(factory, "ControlSpin",
                                                                            "spin_controller");
}
