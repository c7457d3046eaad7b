// GenerateForceGlobalPath: asks the planner ("force_global_path") for a global path to the
// destination that takes the lift frame into account, and publishes it as a global plan.
#include <chrono>
#include <string>
#include <vector>

#include "action/lift_goal_ports.hpp"
#include "geometry_msgs/msg/point32.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/force_global_path.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"

namespace behavior_tree {

using velmora_nav_protocol::action::ForceGlobalPath;
using velmora_nav_protocol::action::GlobalPlanning_Result;

// - Every tick: the goal takes the destination (first pose of `goal_poses`; an unreadable or
//   empty list keeps the previous one) and the last lift frame with points; `retry_start_time`
//   := now, restarting the near-goal retry window.
// - SUCCEEDED with a path: `global_result` := the plan as a global planning result (its text also
//   as `plan_text`, everything else default), then `path_updated` := true. SUCCESS.
// - SUCCEEDED without a path: writes nothing. FAILURE.
// - ABORTED: FAILURE. CANCELED: SUCCESS. Neither writes anything.
class GenerateForceGlobalPath : public BtActionNode<ForceGlobalPath> {
 public:
  GenerateForceGlobalPath(const std::string& xml_tag_name, const std::string& action_name,
                          const BT::NodeConfiguration& conf)
      : BtActionNode<ForceGlobalPath>(xml_tag_name, action_name, conf) {}

  static BT::PortsList providedPorts() {
    return providedCommonPorts({
        destinationPort(),
        liftFramePort(),
        BT::OutputPort<GlobalPlanning_Result>("global_result",
                                              "Path created by GlobalPlanningAction node"),
    });
  }

  void on_tick() override {
    LOG_INFO("GenerateForceGlobalPath sendGoal");
    readDestination(*this, goal_msg_.goal_pose);
    readLiftFrame(*this, lift_polygon_);
    goal_msg_.lift_polygon.points = lift_polygon_;
    config().blackboard->set("retry_start_time", std::chrono::system_clock::now());
  }

  BT::NodeStatus on_success() override {
    const auto& generated = last_result_message();
    if (!generated.success) {
      return BT::NodeStatus::FAILURE;
    }
    GlobalPlanning_Result published;
    published.plan = generated.plan;
    published.plan_text = generated.plan.text;
    setOutput("global_result", published);
    config().blackboard->set<bool>("path_updated", true);
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override { return BT::NodeStatus::FAILURE; }

  BT::NodeStatus on_cancelled() override { return BT::NodeStatus::SUCCESS; }

 private:
  std::vector<geometry_msgs::msg::Point32> lift_polygon_;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::GenerateForceGlobalPath>(
      factory, "GenerateForceGlobalPath", "force_global_path");
}
