// LocalPlanning: hands the global plan to the local planner ("local_planning").
#include <string>
#include <vector>

#include "geometry_msgs/msg/point32.hpp"
#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "logger.hpp"
#include "nav_text_conversions.hpp"
#include "register_action_node.hpp"
#include "std_msgs/msg/int16.hpp"
#include "std_msgs/msg/int32.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace behavior_tree {

using velmora_nav_protocol::action::GlobalPlanning_Result;
using velmora_nav_protocol::action::LocalPlanning;
using velmora_nav_protocol::action::LocalPlanning_Result;

// - Every tick: the goal is rebuilt from the input `global_result`, `max_speed` (a missing entry
//   throws) and the other inputs, which override the global result's zones, mode and action id.
// - SUCCEEDED: publishes the local path and flags as `local_result` (plan dropped, ctrl_flag_a
//   and ctrl_flag_d and the re-planning request cleared), writes the local plan and post-task
//   poses into the entry `global_result`, `post_task_pose`, `path_updated` true and the path's
//   first pose as `start_pose` (left as it was for an empty path). SUCCESS.
// - ABORTED, or the execution time-out: `local_result` carries only the planner's re-planning
//   request (false while no result has arrived) and both target yaws 4π. FAILURE.
// - CANCELED: writes nothing. SUCCESS.
class LocalPlanningAction : public BtActionNode<LocalPlanning> {
 public:
  LocalPlanningAction(const std::string& xml_tag_name, const std::string& action_name,
                      const BT::NodeConfiguration& conf)
      : BtActionNode<LocalPlanning>(xml_tag_name, action_name, conf) {}

  static BT::PortsList providedPorts() {
    using geometry_msgs::msg::Point32;
    return providedCommonPorts({
        BT::InputPort<GlobalPlanning_Result>("global_result",
                                             "Path created by GlobalPlanningAction node"),
        BT::InputPort<std::string>("planning_id"),
        BT::InputPort<std_msgs::msg::Int16>("goal_mode_result"),
        BT::InputPort<std_msgs::msg::Int32>("action_id_result"),
        BT::InputPort<std::vector<geometry_msgs::msg::Polygon>>("goal_zones"),
        BT::InputPort<std::vector<Point32>>("covered_point_input_local",
                                            "get covered point global planning"),
        BT::InputPort<int>("exec_timeout", 0, ""),
        BT::OutputPort<std_msgs::msg::Int32>("action_id_to_planner"),
        BT::OutputPort<std::vector<Point32>>("covered_point_output_local",
                                             "transfer covered point to the planner"),
        BT::OutputPort<LocalPlanning_Result>("local_result",
                                             "Path created by LocalPlanningResult node"),
    });
  }

  void on_tick() override {
    read_exec_timeout_port();
    GlobalPlanning_Result global_result;
    getInput("global_result", global_result);
    global_plan_text_ = global_result.plan_text;
    goal_msg_.plan = global_result.plan;
    goal_msg_.goal_zones = global_result.goal_zones;
    goal_msg_.plan_text = global_plan_text_;
    goal_msg_.goal_mode = global_result.goal_mode;
    goal_msg_.action_id = global_result.action_id;
    goal_msg_.max_speed = config().blackboard->get<float>("max_speed");
    goal_msg_.planner_param_a = global_result.planner_param_a;
    goal_msg_.planner_param_b = global_result.planner_param_b;
    getInput("planning_id", goal_msg_.planning_id);
    getInput("goal_mode_result", goal_msg_.goal_mode);
    getInput("action_id_result", goal_msg_.action_id);
    getInput("goal_zones", goal_msg_.goal_zones);
    getInput("covered_point_input_local", goal_msg_.covered_point);
  }

  BT::NodeStatus on_success() override {
    const auto& planned = last_result_message();
    const LocalPlanning_Result published = publishedResult(planned);
    setOutput("local_result", published);
    GlobalPlanning_Result global_result;
    getInput("global_result", global_result);
    global_result.plan = planned.plan;
    global_result.post_task_poses = planned.post_task_poses;
    const auto& blackboard = config().blackboard;
    blackboard->set("post_task_pose", planned.post_task_poses);
    blackboard->set("global_result", global_result);
    blackboard->set<bool>("path_updated", true);
    if (!published.path.poses.empty()) {
      blackboard->set("start_pose", published.path.poses.front());
    }
    LOG_DEBUG("LocalPlanningAction path_updated is {}", blackboard->get<bool>("path_updated"));
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override {
    LocalPlanning_Result published;
    published.start_target_yaw = kFourPi;
    published.end_target_yaw = kFourPi;
    published.request_to_global_planning = last_result_message().request_to_global_planning;
    setOutput("local_result", published);
    LOG_INFO("LocalPlanningAction::on_aborted, request_to_global_planning is {}",
             published.request_to_global_planning);
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override {
    LOG_INFO("LocalPlanningAction::on_cancelled");
    return BT::NodeStatus::SUCCESS;
  }

 private:
  // The yaw a failed local plan reports: outside any real heading, so a spin towards it is
  // recognisable as "no target".
  static constexpr float kFourPi = 12.566371f;

  // The local planner's result minus what must not reach the controller or re-trigger planning.
  static LocalPlanning_Result publishedResult(const LocalPlanning_Result& planned) {
    LocalPlanning_Result published = planned;
    published.plan = velmora_nav_protocol::msg::PlanSet();
    published.ctrl_flag_a = 0;
    published.ctrl_flag_d = 0;
    published.request_to_global_planning = false;
    return published;
  }

  std::string global_plan_text_;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::LocalPlanningAction>(
      factory, "LocalPlanning", "local_planning");
}
