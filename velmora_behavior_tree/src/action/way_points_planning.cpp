#include <string>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "logger.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace behavior_tree {

// Stands in for local planning when the robot is sent to a single waypoint.
// - Logs "WayPointsPlanningAction sendGoal" first on every tick.
// - Clears `path_updated` (fixed key) when it is true; a missing entry throws out of the
//   tick before anything is written.
// - Writes to `local_result` a result whose path holds exactly `current_goal` (a default
//   pose when unreadable), every other field default; unbound: nothing written.
// - Always SUCCESS. halt: status IDLE.
class WayPointsPlanningAction : public BT::ActionNodeBase {
 public:
  using LocalResult = velmora_nav_protocol::action::LocalPlanning_Result;
  using PoseStamped = geometry_msgs::msg::PoseStamped;

  WayPointsPlanningAction(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}

  static BT::PortsList providedPorts() {
    return {
        BT::InputPort<PoseStamped>("current_goal", "Destination to plan to"),
        BT::OutputPort<LocalResult>("local_result", "Path created by LocalPlanningResult node")};
  }

  void halt() override { setStatus(BT::NodeStatus::IDLE); }

 private:
  BT::NodeStatus tick() override {
    LOG_INFO("WayPointsPlanningAction sendGoal");
    BT::Blackboard& blackboard = *config().blackboard;
    if (blackboard.get<bool>("path_updated")) {
      blackboard.set("path_updated", false);
    }
    PoseStamped goal;
    getInput("current_goal", goal);
    LocalResult result;
    result.path.poses.push_back(goal);
    setOutput("local_result", result);
    return BT::NodeStatus::SUCCESS;
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::WayPointsPlanningAction>("WayPointsPlanning");
}
