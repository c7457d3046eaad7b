// Ports and reads shared by the nodes that send the robot's destination, and the lift frame
// around it, to a lift-aware server (IsGlobalFree, IsFuzzyGlobalFree, GenerateForceGlobalPath).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "behaviortree_cpp_v3/basic_types.h"
#include "behaviortree_cpp_v3/tree_node.h"
#include "geometry_msgs/msg/point32.hpp"
#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"

namespace behavior_tree {

inline std::pair<std::string, BT::PortInfo> destinationPort() {
  return BT::InputPort<std::vector<geometry_msgs::msg::PoseStamped>>("goal_poses",
                                                                     "Destination to plan to");
}

inline std::pair<std::string, BT::PortInfo> liftFramePort() {
  return BT::InputPort<geometry_msgs::msg::Polygon>("lift_frame", "lift inner frame");
}

// The destination is the first pose of `goal_poses`. An unreadable or empty list keeps
// `goal_pose`, so a goal then carries the last destination that was read.
inline void readDestination(const BT::TreeNode& node, geometry_msgs::msg::PoseStamped& goal_pose) {
  std::vector<geometry_msgs::msg::PoseStamped> goal_poses;
  if (node.getInput("goal_poses", goal_poses) && !goal_poses.empty()) {
    goal_pose = goal_poses.front();
  }
}

// Takes the points of the `lift_frame` polygon when it has any and returns true. An unbound
// port, a failed read and an empty polygon all keep `remembered`: a lift frame once given stays
// in every later goal.
inline bool readLiftFrame(const BT::TreeNode& node,
                          std::vector<geometry_msgs::msg::Point32>& remembered) {
  geometry_msgs::msg::Polygon frame;
  if (!node.getInput("lift_frame", frame) || frame.points.empty()) {
    return false;
  }
  remembered = std::move(frame.points);
  return true;
}

}  // namespace behavior_tree
