#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "logger.hpp"

namespace behavior_tree {

// Counts how often the tree passes while the robot is near the same goal, and flags the
// task as failed from the third time on. Always SUCCESS unless an exception leaves the tick.
// - No readable `start_pose`, or no goal in `goal_poses`: nothing logged or written.
// - Otherwise logs the planar distance from `start_pose` to the first of `goal_poses`; at
//   or beyond `dist_thershold` metres (0 when unset, so never near) nothing more happens.
// - Near, count (`retry_times`, decimal text) 0: records the goal in `last_goal_pose`,
//   count "1", `always_failure` untouched.
// - Near, another goal than `last_goal_pose` (a new stamp makes a new goal): records it and
//   counts from 0 again.
// - Near, count below 3: count + 1 and `always_failure` false; from 3 on: `always_failure`
//   true, count kept.
// - `retry_times` missing or not a number, `last_goal_pose` missing while counting: the
//   exception leaves the tick before anything is written.
// - halt: status IDLE.
class IsLocalPlanningRetryCondition : public BT::ActionNodeBase {
 public:
  using PoseStamped = geometry_msgs::msg::PoseStamped;

  IsLocalPlanningRetryCondition(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}

  // `retry_times` is accepted in the tree but never read: the count lives under the fixed
  // key of the same name.
  static BT::PortsList providedPorts() {
    return {BT::InputPort("retry_times", "retry_times "),
            BT::InputPort("dist_thershold", "dist_thershold "),
            BT::InputPort("goal_poses", "goal_poses ")};
  }

  void halt() override { setStatus(BT::NodeStatus::IDLE); }

 private:
  static constexpr int kRetriesBeforeFailure = 3;

  BT::NodeStatus tick() override {
    PoseStamped robot_pose;
    try {
      robot_pose = blackboard().get<PoseStamped>("start_pose");
    } catch (const std::exception&) {
      // No local path has been planned yet, so there is no position to judge.
      return BT::NodeStatus::SUCCESS;
    }
    double radius = 0.0;
    getInput("dist_thershold", radius);
    std::vector<PoseStamped> goal_poses;
    getInput("goal_poses", goal_poses);
    if (goal_poses.empty()) {
      return BT::NodeStatus::SUCCESS;
    }
    const PoseStamped& goal = goal_poses.front();
    const double distance = std::hypot(robot_pose.pose.position.x - goal.pose.position.x,
                                       robot_pose.pose.position.y - goal.pose.position.y);
    LOG_INFO("IsLocalPlanningRetryCondition map has retried dist to goal is {}", distance);
    if (distance < radius) {
      countNearPass(goal);
    }
    return BT::NodeStatus::SUCCESS;
  }

  void countNearPass(const PoseStamped& goal) {
    int count = std::stoi(blackboard().get<std::string>("retry_times"));
    if (count == 0) {
      blackboard().set("last_goal_pose", goal);
      LOG_INFO("IsLocalPlanningRetryCondition map has retried {} times.Goal pose recorded.", 0);
      blackboard().set("retry_times", std::string("1"));
      return;
    }
    if (goal != blackboard().get<PoseStamped>("last_goal_pose")) {
      blackboard().set("last_goal_pose", goal);
      count = 0;
    }
    if (count < kRetriesBeforeFailure) {
      blackboard().set("retry_times", std::to_string(count + 1));
      blackboard().set("always_failure", false);
    } else {
      blackboard().set("always_failure", true);
    }
    LOG_INFO("IsLocalPlanningRetryCondition map has retried {} times", count);
  }

  BT::Blackboard& blackboard() const { return *config().blackboard; }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsLocalPlanningRetryCondition>("IsLocalPlanningRetry");
}
