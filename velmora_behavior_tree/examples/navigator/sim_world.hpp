// The simulated robot's world: where the robot stands, shared by every simulated server, and
// the narrator through which the servers tell what they do.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "planar_pose.hpp"
#include "robot_limits.hpp"

namespace velmora::demo {

// Prints one line "[sim <who>] <what>" to standard output. Servers run on threads of their own,
// so whole lines are written under one lock.
void narrate(const std::string& who, const std::string& what);

// "(1.00, 2.00)": how poses read in the narration.
std::string describe(const PlanarPose& pose);

geometry_msgs::msg::PoseStamped toPoseStamped(const PlanarPose& pose);
PlanarPose toPlanarPose(const geometry_msgs::msg::PoseStamped& pose);

double distance(const PlanarPose& from, const PlanarPose& to);
double headingFromTo(const PlanarPose& from, const PlanarPose& to);
// Signed difference target - current folded into (-pi, pi].
double angleDifference(double target, double current);

// The axis-aligned square of side 2 * half_side centred on `centre`, corners counter-clockwise.
geometry_msgs::msg::Polygon squareAround(const PlanarPose& centre, double half_side);

// A goal the simulated robot cannot honour: its server aborts it, says why (what()) and serves
// the next goal. Any client can send one: on a real ROS 2 the servers are reachable by all.
class UnhonourableGoal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UnhonourableGoal, naming the pose as `what`, unless x, y and yaw are finite and x and y
// lie on the map.
void requireOnMap(const PlanarPose& pose, const std::string& what);

// The speed a goal names, or `otherwise` where it names none (0 or less); throws
// UnhonourableGoal for a speed outside kSpeeds or not a number.
double speedOrElse(double named, double otherwise);

// The number of `period`-long steps that make up `seconds`, at least one; throws
// UnhonourableGoal unless 0 <= seconds <= kMaxMotionSeconds.
int motionSteps(double seconds, double period_seconds);

// The length of the polyline through `path`, in metres.
double pathLength(const std::vector<geometry_msgs::msg::PoseStamped>& path);

// Throws UnhonourableGoal unless every pose of `poses` (called a `what`) is on the map and the
// whole is no longer than kMaxPathLength and kMaxPathPoses.
void requireFollowable(const std::vector<geometry_msgs::msg::PoseStamped>& poses,
                       const std::string& what);

// Poses from `from` to `to` (both on the map) every `spacing` metres; each faces along the
// line, the last one takes the yaw of `to`. Throws UnhonourableGoal for a line longer than
// kMaxPathLength.
std::vector<geometry_msgs::msg::PoseStamped> straightPath(const PlanarPose& from,
                                                          const PlanarPose& to, double spacing);

// The robot's pose, read and moved by servers on different threads.
class SimWorld {
 public:
  PlanarPose robot() const;
  void moveRobot(const PlanarPose& pose);

 private:
  mutable std::mutex mutex_;
  PlanarPose robot_;
};

}  // namespace velmora::demo
