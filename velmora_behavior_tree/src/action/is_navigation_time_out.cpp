#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "logger.hpp"

namespace behavior_tree {

// Flags a task as failed when the robot stays too long near the same goal.
// - The first check, and every check after a time-out, opens a timing window: it writes
//   now to `retry_start_time` and returns FAILURE.
// - The robot is near the same goal when its `start_pose` lies within `dist_thershold`
//   metres (planar, inclusive; 0 when unset) of the first of `goal_poses` and that goal is
//   exactly the one the window was opened for (a new stamp makes a new goal). Otherwise the
//   window restarts: FAILURE.
// - Near the same goal: logs the elapsed wall-clock milliseconds since `retry_start_time`;
//   beyond `retry_time_out` ms it writes `always_failure` true, restarts `retry_start_time`
//   and returns SUCCESS (once per window), else FAILURE.
// - No readable `start_pose`: DEBUG line, FAILURE, nothing written. An empty or unreadable
//   `goal_poses`: FAILURE, nothing written, the window state kept.
// - `retry_time_out` unset or not an integer: BT::RuntimeError, nothing written.
// - halt: status IDLE; a running window goes on.
class IsNavigationTimeOut : public BT::ActionNodeBase {
 public:
  using PoseStamped = geometry_msgs::msg::PoseStamped;

  IsNavigationTimeOut(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config), reset_pending_(true), last_goal_() {}

  static BT::PortsList providedPorts() {
    return {BT::InputPort("retry_time_out", "retry_time_out "),
            BT::InputPort("goal_poses", "goal_poses "),
            BT::InputPort("dist_thershold", "dist_thershold "),
            BT::InputPort("update_time", "update_time")};
  }

  void halt() override { setStatus(BT::NodeStatus::IDLE); }

  // True when the window has timed out on this call.
  bool check_time_out(const PoseStamped& robot_pose, int retry_time_out) {
    std::vector<PoseStamped> goal_poses;
    getInput("goal_poses", goal_poses);
    if (goal_poses.empty()) {
      return false;
    }
    const PoseStamped& goal = goal_poses.front();
    double radius = 0.0;
    getInput("dist_thershold", radius);
    const double distance = std::hypot(robot_pose.pose.position.x - goal.pose.position.x,
                                       robot_pose.pose.position.y - goal.pose.position.y);
    const bool near_same_goal = !reset_pending_ && distance <= radius && goal == last_goal_;
    if (!near_same_goal) {
      openWindow(goal);
      return false;
    }
    const auto now = std::chrono::system_clock::now();
    const auto start = blackboard().get<std::chrono::system_clock::time_point>("retry_start_time");
    const std::int64_t elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    LOG_INFO("IsNavigationTimeOut Near goal, local retry time out {}/{}(ms).", elapsed_ms,
             retry_time_out);
    if (elapsed_ms <= static_cast<std::int64_t>(retry_time_out)) {
      return false;
    }
    LOG_INFO("local retry time out, task failed.");
    blackboard().set("retry_start_time", now);
    blackboard().set("always_failure", true);
    reset_pending_ = true;
    return true;
  }

 private:
  BT::NodeStatus tick() override {
    PoseStamped robot_pose;
    try {
      robot_pose = blackboard().get<PoseStamped>("start_pose");
    } catch (const std::exception&) {
      // No local path has been planned yet, so there is no position to judge.
      LOG_DEBUG("local plan init, quit time out check");
      return BT::NodeStatus::FAILURE;
    }
    return check_time_out(robot_pose, retryTimeOut()) ? BT::NodeStatus::SUCCESS
                                                      : BT::NodeStatus::FAILURE;
  }

  // A window without a length cannot be judged; guessing one could fail a task that is
  // fine or never flag one that is stuck.
  int retryTimeOut() const {
    const BT::Optional<int> retry_time_out = getInput<int>("retry_time_out");
    if (!retry_time_out) {
      throw BT::RuntimeError(
          "CheckNavigateTimeOut [", name(),
          "]: port [retry_time_out] must be a number of milliseconds: ", retry_time_out.error());
    }
    return retry_time_out.value();
  }

  void openWindow(const PoseStamped& goal) {
    blackboard().set("retry_start_time", std::chrono::system_clock::now());
    last_goal_ = goal;
    reset_pending_ = false;
  }

  BT::Blackboard& blackboard() const { return *config().blackboard; }

  bool reset_pending_;
  PoseStamped last_goal_;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsNavigationTimeOut>("CheckNavigateTimeOut");
}
