// GlobalPlanning: asks the global planner ("global_planning") for a plan to `goal_poses`.
#include <string>
#include <vector>

#include "geometry_msgs/msg/point32.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"
#include "std_msgs/msg/int16.hpp"
#include "std_msgs/msg/int32.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace behavior_tree {

using velmora_nav_protocol::action::GlobalPlanning;
using velmora_nav_protocol::action::GlobalPlanning_Result;
using velmora_nav_protocol::action::LocalPlanning_Result;

// - Every tick: the goal is refreshed from the input ports (an unreadable port keeps the field).
// - SUCCEEDED: publishes the plan as `global_result` (origin zones, covered points, planner
//   parameters and error number cleared), its goal mode, action id, the first path segment as
//   `teb_input`, `post_task_pose`, `err_num` 0; from the second success of this node instance on
//   it also raises `path_updated`. SUCCESS.
// - ABORTED, or the execution time-out: `err_num` := the planner's error number (0 while no result
//   has arrived). FAILURE.
// - CANCELED: writes nothing. SUCCESS.
class GlobalPlanningAction : public BtActionNode<GlobalPlanning> {
 public:
  GlobalPlanningAction(const std::string& xml_tag_name, const std::string& action_name,
                       const BT::NodeConfiguration& conf)
      : BtActionNode<GlobalPlanning>(xml_tag_name, action_name, conf) {
    first_success_ = true;
  }

  static BT::PortsList providedPorts() {
    using geometry_msgs::msg::Point32;
    return providedCommonPorts({
        BT::OutputPort<std_msgs::msg::Int16>("goal_mode_result",
                                             "goal mode of Destination to plan to"),
        BT::OutputPort<std_msgs::msg::Int32>("action_id_result",
                                             "action id of Destination to plan to"),
        BT::OutputPort<GlobalPlanning_Result>("global_result",
                                              "Path created by GlobalPlanningAction node"),
        BT::OutputPort<LocalPlanning_Result>(
            "teb_input", "Path created by GlobalPlanningAction node in LocalPlanningResult"),
        BT::OutputPort<std::vector<Point32>>("covered_point_output_global",
                                             " transfer covered point to local planning"),
        BT::OutputPort<int>("err_num", "error number to return if failed"),
        BT::InputPort<std::vector<geometry_msgs::msg::PoseStamped>>("goal_poses",
                                                                    "Destination to plan to"),
        BT::InputPort<std::string>("planning_id"),
        BT::InputPort<std_msgs::msg::Int16>("goal_mode", "goal mode of Destination to plan to"),
        BT::InputPort<std_msgs::msg::Int32>("action_id", "action id from task center"),
        BT::InputPort<int>("exec_timeout", 0, ""),
        BT::InputPort<std::vector<Point32>>("goal_zone", "goal zone of Destination to plan to"),
        BT::InputPort<std::vector<Point32>>("covered_point_input_global",
                                            "covered point fron task center"),
    });
  }

  void on_tick() override {
    read_exec_timeout_port();
    LOG_INFO("GlobalPlanningAction sendGoal");
    getInput("goal_poses", goal_msg_.goal_poses);
    getInput("planning_id", goal_msg_.planning_id);
    getInput("goal_mode", goal_msg_.goal_mode);
    getInput("goal_zone", goal_msg_.goal_zone);
    getInput("action_id", goal_msg_.action_id);
    getInput("covered_point_input_global", goal_msg_.covered_point);
  }

  BT::NodeStatus on_success() override {
    const auto& planned = last_result_message();
    const GlobalPlanning_Result published = publishedResult(planned);
    setOutput("global_result", published);
    setOutput("goal_mode_result", published.goal_mode);
    setOutput("action_id_result", published.action_id);
    setOutput("covered_point_output_global", published.covered_point);
    setOutput<int>("err_num", published.err_code);
    const auto& blackboard = config().blackboard;
    blackboard->set("post_task_pose", planned.post_task_poses);
    blackboard->set<int>("err_num", 0);
    setOutput("teb_input", firstSegmentAsLocalResult(planned));
    if (first_success_) {
      first_success_ = false;
    } else {
      blackboard->set<bool>("path_updated", true);
    }
    LOG_INFO("GlobalPlanningAction::on_success");
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override {
    const int err_code = last_result_message().err_code;
    setOutput<int>("err_num", err_code);
    config().blackboard->set<int>("err_num", err_code);
    LOG_INFO("GlobalPlanningAction::on_aborted, err_code: {}", err_code);
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override {
    LOG_INFO("GlobalPlanningAction::on_cancelled");
    return BT::NodeStatus::SUCCESS;
  }

 private:
  // Only what the nodes after this one need travels on; the rest keeps its default.
  static GlobalPlanning_Result publishedResult(const GlobalPlanning_Result& planned) {
    GlobalPlanning_Result published;
    published.plan = planned.plan;
    published.goal_zones = planned.goal_zones;
    published.start_target_yaw = planned.start_target_yaw;
    published.end_target_yaw = planned.end_target_yaw;
    published.plan_text = planned.plan_text;
    published.goal_mode = planned.goal_mode;
    published.action_id = planned.action_id;
    published.post_task_poses = planned.post_task_poses;
    return published;
  }

  // A plan without segments gives a result with an empty path.
  static LocalPlanning_Result firstSegmentAsLocalResult(const GlobalPlanning_Result& planned) {
    LocalPlanning_Result teb_input;
    if (!planned.plan.segments.empty()) {
      teb_input.path = planned.plan.segments.front();
    }
    return teb_input;
  }

  bool first_success_;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::GlobalPlanningAction>(
      factory, "GlobalPlanning", "global_planning");
}
