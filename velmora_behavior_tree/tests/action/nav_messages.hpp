// Builders for the messages the main-road suites exchange with their simulated servers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry_msgs/msg/point32.hpp"
#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "velmora_nav_protocol/msg/path_segment.hpp"
#include "velmora_nav_protocol/msg/plan_set.hpp"

namespace velmora::testing {

// Every pose gets the same stamp and orientation, so two built poses compare equal exactly when
// position and frame match. z=0.6, w=0.8 is a unit quaternion, since 0.36+0.64=1.
inline geometry_msgs::msg::PoseStamped pose(double x, double y, const std::string& frame = "map") {
  geometry_msgs::msg::PoseStamped stamped;
  stamped.header.frame_id = frame;
  stamped.header.stamp.sec = 7;
  stamped.pose.position.x = x;
  stamped.pose.position.y = y;
  stamped.pose.orientation.z = 0.6;
  stamped.pose.orientation.w = 0.8;
  return stamped;
}

inline geometry_msgs::msg::Point32 point(float x, float y) {
  geometry_msgs::msg::Point32 p;
  p.x = x;
  p.y = y;
  return p;
}

inline geometry_msgs::msg::Polygon polygon(std::vector<geometry_msgs::msg::Point32> points) {
  geometry_msgs::msg::Polygon zone;
  zone.points = std::move(points);
  return zone;
}

// Stamp, segment_value and segment_code are fixed, so built segments differ only in their poses
// and frame.
inline velmora_nav_protocol::msg::PathSegment segment(
    std::vector<geometry_msgs::msg::PoseStamped> poses, const std::string& frame = "map") {
  velmora_nav_protocol::msg::PathSegment path;
  path.header.frame_id = frame;
  path.header.stamp.sec = 11;
  path.header.stamp.nanosec = 500;
  path.poses = std::move(poses);
  path.segment_value = 1.5f;
  path.segment_code = 3;
  return path;
}

// The plan's frame is always map and its text always "plan", whatever frames its segments use.
inline velmora_nav_protocol::msg::PlanSet plan(
    std::vector<velmora_nav_protocol::msg::PathSegment> segments) {
  velmora_nav_protocol::msg::PlanSet set;
  set.header.frame_id = "map";
  set.text = "plan";
  set.segments = std::move(segments);
  return set;
}

}  // namespace velmora::testing
