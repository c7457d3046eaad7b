/*
 * Implements the geometry and checks shared by the simulated servers. It converts between planar
 * poses and stamped map poses, measures distances and headings, and builds straight paths. Other
 * checks throw UnhonourableGoal for goals outside the map, speed, time or path limits. SimWorld
 * keeps the robot's pose under one mutex, so servers on separate threads always read or replace it
 * whole.
 */
#include "sim_world.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace velmora::demo {

void narrate(const std::string& who, const std::string& what) {
  // The static mutex is shared by every caller. The line is built before locking, so the lock
  // covers only the write.
  static std::mutex output_mutex;
  const std::string line = "[sim " + who + "] " + what + "\n";
  std::lock_guard<std::mutex> lock(output_mutex);
  std::cout << line << std::flush;
}

std::string describe(const PlanarPose& pose) {
  return fmt::format("({:.2f}, {:.2f})", pose.x, pose.y);
}

geometry_msgs::msg::PoseStamped toPoseStamped(const PlanarPose& pose) {
  geometry_msgs::msg::PoseStamped stamped;
  stamped.header.frame_id = "map";
  stamped.pose.position.x = pose.x;
  stamped.pose.position.y = pose.y;
  // A rotation about z alone: z = sin(yaw/2), w = cos(yaw/2), x = y = 0. For example, yaw pi/2
  // gives z = w ≈ 0.707.
  stamped.pose.orientation.z = std::sin(pose.yaw / 2.0);
  stamped.pose.orientation.w = std::cos(pose.yaw / 2.0);
  return stamped;
}

PlanarPose toPlanarPose(const geometry_msgs::msg::PoseStamped& pose) {
  const auto& q = pose.pose.orientation;
  // For quaternions made by toPoseStamped, this returns the original yaw, folded into atan2's
  // range.
  const double yaw = std::atan2(2.0 * (q.w * q.z + q.x * q.y), 1.0 - 2.0 * (q.y * q.y + q.z * q.z));
  return PlanarPose{pose.pose.position.x, pose.pose.position.y, yaw};
}

double distance(const PlanarPose& from, const PlanarPose& to) {
  return std::hypot(to.x - from.x, to.y - from.y);
}

double headingFromTo(const PlanarPose& from, const PlanarPose& to) {
  return std::atan2(to.y - from.y, to.x - from.x);
}

double angleDifference(double target, double current) {
  double difference = std::remainder(target - current, 2.0 * M_PI);
  // std::remainder can return exactly -pi, which is moved to pi. For example, target 0 and current
  // pi give remainder -pi, and the result is pi.
  return difference <= -M_PI ? difference + 2.0 * M_PI : difference;
}

geometry_msgs::msg::Polygon squareAround(const PlanarPose& centre, double half_side) {
  geometry_msgs::msg::Polygon square;
  for (const auto& [dx, dy] :
       {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
    geometry_msgs::msg::Point32 corner;
    corner.x = static_cast<float>(centre.x + dx * half_side);
    corner.y = static_cast<float>(centre.y + dy * half_side);
    square.points.push_back(corner);
  }
  return square;
}

void requireOnMap(const PlanarPose& pose, const std::string& what) {
  const std::string named =
      fmt::format("{} ({:g}, {:g}, yaw {:g})", what, pose.x, pose.y, pose.yaw);
  // Checked before the range, so a NaN or infinite value gets its own message.
  if (!std::isfinite(pose.x) || !std::isfinite(pose.y) || !std::isfinite(pose.yaw)) {
    throw UnhonourableGoal(named + " is not a finite pose");
  }
  if (!kMapCoordinates.holds(pose.x) || !kMapCoordinates.holds(pose.y)) {
    throw UnhonourableGoal(
        fmt::format("{} is off the map (x and y from {} m)", named, kMapCoordinates.text()));
  }
}

double speedOrElse(double named, double otherwise) {
  // A NaN fails this comparison and goes on to the kSpeeds check.
  if (named <= 0.0) {
    return otherwise;
  }
  if (!kSpeeds.holds(named)) {
    throw UnhonourableGoal(fmt::format("speed {:g} m/s is outside {} m/s", named, kSpeeds.text()));
  }
  return named;
}

int motionSteps(double seconds, double period_seconds) {
  // The test is negated so that a NaN duration, which fails both comparisons, is rejected.
  if (!(seconds >= 0.0 && seconds <= kMaxMotionSeconds)) {
    throw UnhonourableGoal(
        fmt::format("a motion of {:g} s is not one from 0 to {:g} s", seconds, kMaxMotionSeconds));
  }
  // For example, 1.0 s at a 0.3 s period gives ceil(3.33) = 4 steps; 0 s still gives one step.
  return std::max(1, static_cast<int>(std::ceil(seconds / period_seconds)));
}

double pathLength(const std::vector<geometry_msgs::msg::PoseStamped>& path) {
  double length = 0.0;
  // Starting at 1 gives an empty or one-pose path a length of 0.
  for (size_t index = 1; index < path.size(); ++index) {
    length += distance(toPlanarPose(path[index - 1]), toPlanarPose(path[index]));
  }
  return length;
}

void requireFollowable(const std::vector<geometry_msgs::msg::PoseStamped>& poses,
                       const std::string& what) {
  // The count is checked first, so an overlong path is rejected before any pose is converted.
  if (poses.size() > kMaxPathPoses) {
    throw UnhonourableGoal(fmt::format("a {} of {} poses is longer than the {} followed here", what,
                                       poses.size(), kMaxPathPoses));
  }
  for (size_t index = 0; index < poses.size(); ++index) {
    requireOnMap(toPlanarPose(poses[index]), fmt::format("{} pose {}", what, index));
  }
  const double length = pathLength(poses);
  if (length > kMaxPathLength) {
    throw UnhonourableGoal(fmt::format("a {} of {:g} m is longer than the {:g} m followed here",
                                       what, length, kMaxPathLength));
  }
}

std::vector<geometry_msgs::msg::PoseStamped> straightPath(const PlanarPose& from,
                                                          const PlanarPose& to, double spacing) {
  const double length = distance(from, to);
  // The test is negated so that a NaN length is rejected too.
  if (!(length <= kMaxPathLength)) {
    throw UnhonourableGoal(fmt::format("a path of {:g} m is longer than the {:g} m planned here",
                                       length, kMaxPathLength));
  }
  // Coincident endpoints give no line to face along, so the target's yaw is used.
  const double heading = length > 0.0 ? headingFromTo(from, to) : to.yaw;
  // For example, a 1.0 m line at 0.3 m spacing gives 4 steps and 5 poses at shares 0, 0.25, …, 1.
  // A zero-length line gives 2 poses.
  const int steps = std::max(1, static_cast<int>(std::ceil(length / spacing)));
  std::vector<geometry_msgs::msg::PoseStamped> poses;
  for (int step = 0; step <= steps; ++step) {
    const double share = static_cast<double>(step) / steps;
    const PlanarPose pose{from.x + share * (to.x - from.x), from.y + share * (to.y - from.y),
                          step == steps ? to.yaw : heading};
    poses.push_back(toPoseStamped(pose));
  }
  return poses;
}

PlanarPose SimWorld::robot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return robot_;
}

void SimWorld::moveRobot(const PlanarPose& pose) {
  std::lock_guard<std::mutex> lock(mutex_);
  robot_ = pose;
}

}  // namespace velmora::demo
