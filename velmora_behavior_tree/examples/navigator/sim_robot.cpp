/*
 * Simulates a robot's navigation servers around one shared SimWorld robot pose. Behaviours has one
 * method per action server; each waits in 20 ms steps, reads or moves the robot, and narrates what
 * it does. Every method runs inside a SimActionServer worker thread, so goals sent to different
 * servers run at the same time against the same world. SimMapMarkService and SimParameterNode
 * answer a service and parameter changes instead. Servers builds one member for each of the
 * thirteen names and hands each one its own fault plan entry; a Gone entry leaves that member
 * null.
 */
#include "sim_robot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "geometry_msgs/msg/point32.hpp"
#include "geometry_msgs/msg/polygon.hpp"
#include "rcl_interfaces/msg/set_parameters_result.hpp"
#include "sim_action_server.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/crop_path_point.hpp"
#include "velmora_nav_protocol/action/force_global_path.hpp"
#include "velmora_nav_protocol/action/fuzzy_lift_free.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/lift_free.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace velmora::demo {

namespace {

namespace action = velmora_nav_protocol::action;
using PoseList = std::vector<geometry_msgs::msg::PoseStamped>;

// kStep is the tick of every motion and stop check. kThinkingTime is how long planners and
// checkers wait before answering. kPathSpacing is the gap between poses in the straight paths
// built here.
constexpr std::chrono::milliseconds kStep{20};
constexpr std::chrono::milliseconds kThinkingTime{100};
constexpr double kPathSpacing = 0.25;
// The local planner asks for a new global plan when the robot is further than this from it.
constexpr double kOffPlanDistance = 0.5;
// The local planner asks for a spin in place when the path turns more than this from the robot.
constexpr double kSpinAngle = 0.35;
// A cropped pose stops this far short of its target, measured along the line from the robot.
constexpr double kCropDistance = 0.5;

// Both helpers round to two decimals, for narration only.
std::string metres(double value) {
  return fmt::format("{:.2f} m", value);
}
std::string radians(double value) {
  return fmt::format("{:.2f} rad", value);
}

// This is a linear scan. For an empty list it returns 0, which callers must not use as an index.
// Example: with poses at 0 and 0.5 m and the robot at 0.25 m, both gaps are 0.25 and index 1 wins
// the tie.
size_t nearestPoseIndex(const PoseList& poses, const PlanarPose& robot) {
  size_t nearest = 0;
  double best = std::numeric_limits<double>::infinity();
  for (size_t index = 0; index < poses.size(); ++index) {
    const double gap = distance(robot, toPlanarPose(poses[index]));
    if (gap <= best) {  // ties go to the later pose: the robot is further along
      best = gap;
      nearest = index;
    }
  }
  return nearest;
}

// The 20 ms steps of a motion that takes `seconds`; throws UnhonourableGoal for one the robot
// cannot time.
int stepsOf(double seconds) {
  // This converts kStep to 0.02 seconds and leaves the counting and the refusal to motionSteps.
  return motionSteps(seconds, std::chrono::duration<double>(kStep).count());
}

// Moves the robot in `steps` 20 ms steps from its pose to `to`, reporting progress on every
// step. False when the goal was stopped on the way.
bool moveSmoothly(SimWorld& world, GoalRun<action::Controller>& run, const PlanarPose& to,
                  int steps) {
  // The start pose is captured once, so each step interpolates from the same origin instead of
  // compounding. Example: from (0,0) to (1,0) in 4 steps gives x = 0.25, 0.5, 0.75, 1.0. With
  // steps 0 the loop does not run; the robot stays put and the move counts as done.
  const PlanarPose from = world.robot();
  const double turn = angleDifference(to.yaw, from.yaw);
  action::Controller::Feedback progress;
  progress.is_success = true;
  for (int step = 1; step <= steps; ++step) {
    // The stop check comes before the move, so a stopped goal leaves the robot where the previous
    // step put it, part way along the leg.
    if (!run.step(kStep)) {
      return false;
    }
    const double share = static_cast<double>(step) / steps;
    world.moveRobot(PlanarPose{from.x + share * (to.x - from.x), from.y + share * (to.y - from.y),
                               from.yaw + share * turn});
    run.feedback(progress);
  }
  return true;
}

// Lets the server think for `thinking`; then an ending when the goal was stopped meanwhile or
// the fault plan fails it (said as "`trouble` (injected fault)"), nothing when work goes on.
template <typename ActionT>
std::optional<GoalEnding<ActionT>> stoppedOrFaulted(const std::string& who, GoalRun<ActionT>& run,
                                                    const std::string& trouble,
                                                    std::chrono::milliseconds thinking) {
  GoalEnding<ActionT> failed;
  failed.succeeded = false;
  // When the goal is stopped while thinking, it fails without the fault being considered. work()
  // then ends it as cancelled or replaced, or drops it when the server is stopping.
  if (!run.step(thinking)) {
    return failed;
  }
  // The fault is checked only after the thinking time, so a faulted goal still takes that time and
  // can be cancelled during it.
  if (run.faultInjected()) {
    narrate(who, trouble + " (injected fault): aborts");
    return failed;
  }
  return std::nullopt;
}

class Behaviours {
 public:
  Behaviours(SimWorld& world, const SimSettings& settings) : world_(world), settings_(settings) {}

  GoalEnding<action::GlobalPlanning> planGlobally(const action::GlobalPlanning::Goal& goal,
                                                  GoalRun<action::GlobalPlanning>& run) {
    GoalEnding<action::GlobalPlanning> ending;
    // Here succeeded stays true. step only turns false when the goal is cancelling, replaced or
    // stopping, and work() handles each of those before it reads succeeded.
    if (!run.step(kThinkingTime)) {
      return ending;
    }
    if (goal.goal_poses.empty() || run.faultInjected()) {
      ending.succeeded = false;
      // A missing goal pose wins over an injected fault. With no poses and a fault, the code is 1,
      // not 3.
      ending.result.err_code = goal.goal_poses.empty() ? 1 : 3;
      narrate("global_planning", goal.goal_poses.empty()
                                     ? "no goal pose given: aborts with error 1"
                                     : "finds no path (injected fault): aborts with error 3");
      return ending;
    }
    const PlanarPose robot = world_.robot();
    const PlanarPose target = toPlanarPose(goal.goal_poses.front());
    // Only the first goal pose is planned to. An off-map target is refused before a path is built.
    requireOnMap(target, "goal pose");
    velmora_nav_protocol::msg::PathSegment segment;
    segment.header.frame_id = "map";
    segment.poses = straightPath(robot, target, kPathSpacing);
    auto& result = ending.result;
    result.plan.header.frame_id = "map";
    result.plan.text = "straight line";
    result.plan.segments = {segment};
    result.goal_zones = {squareAround(target, 0.5)};
    // The start yaw is taken from the first path pose, as straightPath sets it, not from the
    // robot.
    result.start_target_yaw = static_cast<float>(toPlanarPose(segment.poses.front()).yaw);
    result.end_target_yaw = static_cast<float>(target.yaw);
    result.plan_text = "straight line";
    result.goal_mode = goal.goal_mode;
    result.action_id = goal.action_id;
    result.post_task_poses = {goal.goal_poses.front()};
    narrate("global_planning",
            fmt::format("plans {} poses from {} to {} ({})", segment.poses.size(), describe(robot),
                        describe(target), metres(distance(robot, target))));
    return ending;
  }

  GoalEnding<action::LocalPlanning> planLocally(const action::LocalPlanning::Goal& goal,
                                                GoalRun<action::LocalPlanning>& run) {
    GoalEnding<action::LocalPlanning> ending;
    if (!run.step(kThinkingTime)) {
      return ending;
    }
    // Only the first segment is followed. A plan with no segments becomes an empty list, which is
    // reported below as "has no plan to follow".
    const PoseList plan =
        goal.plan.segments.empty() ? PoseList{} : goal.plan.segments.front().poses;
    requireFollowable(plan, "plan");
    const PlanarPose robot = world_.robot();
    // This is computed even for an empty plan, but the empty test below comes before the only read
    // of plan[nearest].
    const size_t nearest = nearestPoseIndex(plan, robot);
    std::string trouble;
    // The order matters. The fault wins over the other reasons, and the empty test must come
    // before the distance test, which indexes the plan.
    if (run.faultInjected()) {
      trouble = "cannot follow the plan (injected fault)";
    } else if (plan.empty()) {
      trouble = "has no plan to follow";
    } else if (distance(robot, toPlanarPose(plan[nearest])) > kOffPlanDistance) {
      trouble = "finds the robot off the plan";
    }
    if (!trouble.empty()) {
      narrate("local_planning", trouble + ": asks for a new global plan");
      ending.succeeded = false;
      // Failing with this flag set tells the caller to get a new global plan instead of giving up.
      ending.result.request_to_global_planning = true;
      return ending;
    }
    auto& result = ending.result;
    result.path.header.frame_id = "map";
    // Example: a plan of 9 poses with the nearest at index 3 hands out poses 3 to 8, six poses.
    result.path.poses.assign(plan.begin() + static_cast<std::ptrdiff_t>(nearest), plan.end());
    // The stretch starts where the robot stands: near-goal supervision reads it as its position.
    result.path.poses.front().pose.position = toPoseStamped(robot).pose.position;
    result.plan = goal.plan;
    // The second pose is used as the look-ahead, or the only pose of a one-pose stretch. std::min
    // keeps index 1 inside a one-element path.
    const PlanarPose next =
        toPlanarPose(result.path.poses[std::min<size_t>(1, result.path.poses.size() - 1)]);
    // When the robot stands on the look-ahead pose (within 1e-6 m), no heading exists, so that
    // pose's own yaw is used instead.
    const double start_yaw = distance(robot, next) > 1e-6 ? headingFromTo(robot, next) : next.yaw;
    result.start_target_yaw = static_cast<float>(start_yaw);
    result.end_target_yaw = static_cast<float>(toPlanarPose(result.path.poses.back()).yaw);
    // max_speed is passed through as ctrl_value, which followPath reads as its speed.
    result.ctrl_value = goal.max_speed;
    // Example: robot yaw 0 and a path heading 1.57 rad gives a difference above 0.35, so is_spin
    // is set and a turn is asked for first.
    result.is_spin = std::abs(angleDifference(start_yaw, robot.yaw)) > kSpinAngle;
    narrate(
        "local_planning",
        fmt::format("hands out {} poses to {}{}", result.path.poses.size(),
                    describe(toPlanarPose(result.path.poses.back())),
                    result.is_spin ? ", asks to turn to " + radians(start_yaw) + " first" : ""));
    return ending;
  }

  GoalEnding<action::Controller> followPath(const action::Controller::Goal& goal,
                                            GoalRun<action::Controller>& run) {
    GoalEnding<action::Controller> ending;
    const auto& path = goal.path.poses;
    if (path.empty()) {
      narrate("control_to_goal", "got an empty path: aborts");
      ending.succeeded = false;
      return ending;
    }
    requireFollowable(path, "path");
    // speedOrElse picks the goal's ctrl_value or the configured default; which values count as
    // none is up to speedOrElse.
    const double speed = speedOrElse(goal.ctrl_value, settings_.speed);
    const PlanarPose end = toPlanarPose(path.back());
    narrate("control_to_goal",
            fmt::format("follows {} poses to {} at {:.2f} m/s", path.size(), describe(end), speed));
    // With a fault the robot is blocked halfway along the path. Example: for a 4 m path,
    // blocked_after is 2 m. It is checked after each full leg, so the stop lands on the first pose
    // at or past the halfway mark.
    const double blocked_after =
        run.faultInjected() ? pathLength(path) / 2.0 : std::numeric_limits<double>::infinity();
    double travelled = 0.0;
    double next_report = 1.0;
    for (const auto& pose : path) {
      // Each leg runs from the robot's actual pose, so the first leg goes from wherever the robot
      // stands to the path's first pose. The yaw faces the direction of travel; a zero-length leg
      // keeps the current yaw.
      PlanarPose target = toPlanarPose(pose);
      const PlanarPose from = world_.robot();
      const double leg = distance(from, target);
      target.yaw = leg > 1e-6 ? headingFromTo(from, target) : from.yaw;
      // Example: a 0.25 m leg at 1 m/s is a 0.25 s motion, stepped in 20 ms ticks.
      if (!moveSmoothly(world_, run, target, stepsOf(leg / speed))) {
        ending.succeeded = false;
        return ending;
      }
      travelled += leg;
      if (travelled >= blocked_after) {
        narrate("control_to_goal", "blocked by an obstacle at " + describe(world_.robot()) +
                                       " (injected fault): aborts");
        ending.succeeded = false;
        return ending;
      }
      // A report is due each metre, but no report is made at the last pose. next_report rises by
      // one per report, so one long leg crossing two marks gives one report now and another after
      // the next leg.
      if (travelled >= next_report && &pose != &path.back()) {
        narrate("control_to_goal",
                fmt::format("at {}, {} travelled", describe(world_.robot()), metres(travelled)));
        next_report += 1.0;
      }
    }
    // Position only: turning to the goal's yaw is the spin controller's job.
    narrate("control_to_goal", "reached " + describe(world_.robot()));
    return ending;
  }

  GoalEnding<action::Controller> spinTo(const action::Controller::Goal& goal,
                                        GoalRun<action::Controller>& run) {
    // target_yaw is absolute. Example: turning from 0 to 1.5 rad at the default 3 rad/s takes 0.5
    // s.
    const PlanarPose from = world_.robot();
    PlanarPose to = from;
    to.yaw = goal.target_yaw;
    requireOnMap(to, "spin target");
    const int steps = stepsOf(std::abs(angleDifference(to.yaw, from.yaw)) / settings_.turn_rate);
    narrate("spin_controller",
            fmt::format("turns from {} to {}", radians(from.yaw), radians(to.yaw)));
    return motion("spin_controller", run, to, steps);
  }

  GoalEnding<action::Controller> backUp(const action::Controller::Goal& goal,
                                        GoalRun<action::Controller>& run) {
    const PlanarPose from = world_.robot();
    const double speed = speedOrElse(goal.straight_speed, settings_.speed);
    // The robot moves against its heading by straight_dist and keeps its yaw. Example: at (2,1)
    // with yaw 0 and distance 1, it ends at (1,1). A negative distance moves it forward, and the
    // step count uses the absolute value.
    const PlanarPose to{from.x - goal.straight_dist * std::cos(from.yaw),
                        from.y - goal.straight_dist * std::sin(from.yaw), from.yaw};
    requireOnMap(to, "back-up end");
    const int steps = stepsOf(std::abs(goal.straight_dist) / speed);
    narrate("straight_controller",
            fmt::format("backs up {} at {:.2f} m/s", metres(goal.straight_dist), speed));
    return motion("straight_controller", run, to, steps);
  }

  GoalEnding<action::Controller> wait(const action::Controller::Goal& goal,
                                      GoalRun<action::Controller>& run) {
    // wait_time is divided by 1e6. Example: 2000000 gives 2 s, which is 100 steps of 20 ms if
    // motionSteps divides evenly.
    const double seconds = goal.wait_time / 1e6;
    const int steps = stepsOf(seconds);
    narrate("wait_controller", fmt::format("waits {:.2f} s", seconds));
    return motion("wait_controller", run, world_.robot(), steps);
  }

  GoalEnding<action::Controller> spinBy(const action::Controller::Goal& goal,
                                        GoalRun<action::Controller>& run) {
    PlanarPose to = world_.robot();
    // spin_dist is added to the current yaw, not set, so yaw can grow past a full turn.
    to.yaw += goal.spin_dist;
    requireOnMap(to, "spin end");
    const int steps = stepsOf(std::abs(goal.spin_dist) / settings_.turn_rate);
    narrate("recovery_spin_controller", "spins " + radians(goal.spin_dist));
    return motion("recovery_spin_controller", run, to, steps);
  }

  // Unless the goal is stopped or faulted, the lift is reported free; nothing in the world is
  // consulted.
  GoalEnding<action::LiftFree> checkLift(const action::LiftFree::Goal& goal,
                                         GoalRun<action::LiftFree>& run) {
    const PlanarPose lift_pose = toPlanarPose(goal.goal_pose);
    requireOnMap(lift_pose, "lift pose");
    const std::string lift = "lift at " + describe(lift_pose);
    if (auto ending =
            stoppedOrFaulted("is_global_free", run, lift + " cannot be checked", kThinkingTime)) {
      return *ending;
    }
    GoalEnding<action::LiftFree> ending;
    ending.result.is_free = true;
    narrate("is_global_free", lift + " is free");
    return ending;
  }

  GoalEnding<action::FuzzyLiftFree> checkLiftFuzzily(const action::FuzzyLiftFree::Goal& goal,
                                                     GoalRun<action::FuzzyLiftFree>& run) {
    const PlanarPose lift_pose = toPlanarPose(goal.goal_pose);
    requireOnMap(lift_pose, "lift pose");
    const std::string lift = fmt::format("lift frame of {} points around {}",
                                         goal.lift_polygon.points.size(), describe(lift_pose));
    if (auto ending = stoppedOrFaulted("is_fuzzy_global_free", run, lift + " cannot be checked",
                                       kThinkingTime)) {
      return *ending;
    }
    GoalEnding<action::FuzzyLiftFree> ending;
    ending.result.is_free = true;
    // The fuzzy pose is the requested goal pose, returned unchanged.
    ending.result.fuzzy_pose = goal.goal_pose;
    narrate("is_fuzzy_global_free", lift + " is free");
    return ending;
  }

  GoalEnding<action::ForceGlobalPath> forcePath(const action::ForceGlobalPath::Goal& goal,
                                                GoalRun<action::ForceGlobalPath>& run) {
    const PlanarPose target = toPlanarPose(goal.goal_pose);
    requireOnMap(target, "goal pose");
    if (auto ending =
            stoppedOrFaulted("force_global_path", run, "cannot force a path", kThinkingTime)) {
      return *ending;
    }
    velmora_nav_protocol::msg::PathSegment segment;
    segment.header.frame_id = "map";
    // The forced path starts at the robot's current pose, like planGlobally's path.
    segment.poses = straightPath(world_.robot(), target, kPathSpacing);
    GoalEnding<action::ForceGlobalPath> ending;
    ending.result.success = true;
    ending.result.plan.header.frame_id = "map";
    ending.result.plan.text = "forced into the lift";
    ending.result.plan.segments = {segment};
    narrate("force_global_path",
            fmt::format("forces {} poses to {} through a lift frame of {} points",
                        segment.poses.size(), describe(target), goal.lift_polygon.points.size()));
    return ending;
  }

  GoalEnding<action::CropPathPoint> crop(const action::CropPathPoint::Goal& goal,
                                         GoalRun<action::CropPathPoint>& run) {
    const PlanarPose target = toPlanarPose(goal.goal_pose);
    requireOnMap(target, "goal pose");
    if (auto ending = stoppedOrFaulted("crop_path_pose", run, "cannot crop", kThinkingTime)) {
      return *ending;
    }
    GoalEnding<action::CropPathPoint> ending;
    const PlanarPose robot = world_.robot();
    const double gap = distance(robot, target);
    // Example: with a gap of 2 m the share is 0.75, so the cropped pose lies 1.5 m along the line,
    // 0.5 m short of the target. With a gap of 0.5 m or less the share is 0: the robot's position
    // with the target's yaw.
    const double share = gap > kCropDistance ? (gap - kCropDistance) / gap : 0.0;
    const PlanarPose cropped{robot.x + share * (target.x - robot.x),
                             robot.y + share * (target.y - robot.y), target.yaw};
    ending.result.cropped_pose = toPoseStamped(cropped);
    narrate("crop_path_pose",
            "crops " + describe(target) + " to " + describe(cropped) + ", in front of the lift");
    return ending;
  }

 private:
  GoalEnding<action::Controller> motion(const std::string& who, GoalRun<action::Controller>& run,
                                        const PlanarPose& to, int steps) {
    // A zero thinking time means a stop or fault is checked at once, before any motion starts.
    if (auto ending = stoppedOrFaulted(who, run, "cannot move", std::chrono::milliseconds(0))) {
      return *ending;
    }
    GoalEnding<action::Controller> ending;
    ending.succeeded = moveSmoothly(world_, run, to, steps);
    return ending;
  }

  SimWorld& world_;
  const SimSettings& settings_;
};

// Numbers in their shortest form ("0.3", not "0.300000").
std::string parameterText(const rclcpp::Parameter& parameter) {
  // Doubles and integers are formatted with fmt. Other types fall back to rclcpp's own value text.
  switch (parameter.get_type()) {
    case rclcpp::ParameterType::PARAMETER_DOUBLE:
      return fmt::format("{}", parameter.as_double());
    case rclcpp::ParameterType::PARAMETER_INTEGER:
      return fmt::format("{}", parameter.as_int());
    default:
      return parameter.value_to_string();
  }
}

// The map-marking service: answers success unless a fault says otherwise.
class SimMapMarkService {
 public:
  using MapMark = velmora_nav_protocol::srv::MapMark;

  SimMapMarkService(const std::string& name, std::optional<Fault> fault)
      : name_(name), fault_(fault), spinner_("sim_" + name) {
    // The callback takes the request header and sends its response explicitly, which is what lets
    // a Silent fault leave a request unanswered.
    service_ = spinner_.node()->create_service<MapMark>(
        name, [this](std::shared_ptr<rmw_request_id_t> header,
                     std::shared_ptr<MapMark::Request> request) { onRequest(*header, *request); });
  }
  ~SimMapMarkService() {
    spinner_.stop();
    service_.reset();
  }
  SimMapMarkService(const SimMapMarkService&) = delete;
  SimMapMarkService& operator=(const SimMapMarkService&) = delete;

 private:
  void onRequest(rmw_request_id_t header, const MapMark::Request& request) {
    // The post-decrement compares the old count. With count 1, the first request is faulted and
    // the rest are not. Without a fault the && skips the decrement.
    const bool faulted = fault_ && fault_->count-- > 0;
    const std::string what = fmt::format("'{}' with {} zone{} ({})", request.mark_name,
                                         request.zones.size(), request.zones.size() == 1 ? "" : "s",
                                         request.enable ? "enabled" : "disabled by run mode");
    // A Silent request sends nothing, so the client waits in vain. Every other fault kind answers
    // success false. A Gone server is never constructed, so it never gets here.
    if (faulted && fault_->kind == FaultKind::Silent) {
      narrate(name_, "leaves the request to mark " + what + " unanswered (injected fault)");
      return;
    }
    MapMark::Response response;
    response.success = !faulted;
    narrate(name_, (faulted ? "refuses to mark " : "marks ") + what +
                       (faulted ? " (injected fault)" : ""));
    service_->send_response(header, response);
  }

  std::string name_;
  std::optional<Fault> fault_;  // touched only on the spinner's thread
  velmora::test::RosSpinner spinner_;
  rclcpp::Service<MapMark>::SharedPtr service_;
};

// A node whose parameters the SetParameter nodes change.
class SimParameterNode {
 public:
  SimParameterNode(const std::string& name, std::optional<Fault> fault)
      : name_(name), fault_(fault), spinner_(name) {
    auto node = spinner_.node();
    // These three parameters are declared with their defaults, so they exist before any
    // SetParameter node changes them.
    node->declare_parameter("max_vel_x", rclcpp::ParameterValue(0.5));
    node->declare_parameter("edge_following", rclcpp::ParameterValue(false));
    node->declare_parameter("brush_level", rclcpp::ParameterValue(0));
    callback_ = node->add_on_set_parameters_callback(
        [this](const std::vector<rclcpp::Parameter>& parameters) { return onSet(parameters); });
  }
  ~SimParameterNode() { spinner_.stop(); }
  SimParameterNode(const SimParameterNode&) = delete;
  SimParameterNode& operator=(const SimParameterNode&) = delete;

 private:
  rcl_interfaces::msg::SetParametersResult onSet(const std::vector<rclcpp::Parameter>& parameters) {
    rcl_interfaces::msg::SetParametersResult result;
    // A Silent fault holds the spinner's thread for 300 ms and then accepts the change. Any other
    // faulted kind refuses it. Example: Reject with count 1 refuses the first set with "parameters
    // locked" and accepts every later one.
    const bool faulted = fault_ && fault_->count-- > 0;
    if (faulted && fault_->kind == FaultKind::Silent) {
      narrate(name_, "answers too late (injected fault)");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    result.successful = !faulted || fault_->kind == FaultKind::Silent;
    result.reason = result.successful ? "" : "parameters locked (injected fault)";
    for (const auto& parameter : parameters) {
      narrate(name_, parameter.get_name() + (result.successful ? " := " : " refused: ") +
                         parameterText(parameter));
    }
    return result;
  }

  std::string name_;
  std::optional<Fault> fault_;  // touched only on the spinner's thread
  velmora::test::RosSpinner spinner_;
  rclcpp::Node::OnSetParametersCallbackHandle::SharedPtr callback_;
};

// The entry is copied, so each server counts down its own fault and does not touch the plan.
std::optional<Fault> faultOf(const FaultPlan& plan, const std::string& server) {
  const auto found = plan.find(server);
  return found == plan.end() ? std::nullopt : std::optional<Fault>(found->second);
}

}  // namespace

// Holds every simulated server for the lifetime of SimRobot. Members are destroyed in reverse
// order, so each server is destroyed, and its worker threads joined, before the behaviours its
// lambdas refer to.
struct SimRobot::Servers {
  // Servers take the fault plan's entry for their name as their last argument.
  template <typename Server, typename... Args>
  static std::unique_ptr<Server> start(const SimSettings& settings, const std::string& name,
                                       Args&&... args) {
    const auto fault = faultOf(settings.faults, name);
    // For a Gone entry the member stays null, and nothing is advertised under that name.
    if (fault && fault->kind == FaultKind::Gone) {
      narrate(name, "is gone (injected fault): not started");
      return nullptr;
    }
    // Each server constructor takes the name first, then its own arguments, then the fault,
    // matching SimActionServer, SimMapMarkService and SimParameterNode.
    return std::make_unique<Server>(name, std::forward<Args>(args)..., fault);
  }

  template <typename ActionT, typename Method>
  static std::unique_ptr<SimActionServer<ActionT>> startAction(const SimSettings& settings,
                                                               const std::string& name,
                                                               Behaviours& behaviours,
                                                               Method method) {
    // The lambda holds a reference to behaviours. That is sound only because the Servers object
    // owns it and outlives every server member.
    typename SimActionServer<ActionT>::Behaviour behaviour =
        [&behaviours, method](const typename ActionT::Goal& goal, GoalRun<ActionT>& run) {
          return (behaviours.*method)(goal, run);
        };
    // A silent server holds a goal request until well after the client gave up on it.
    return start<SimActionServer<ActionT>>(
        settings, name, std::move(behaviour),
        settings.server_timeout + std::chrono::milliseconds(500));
  }

  // settings_copy is declared, and so constructed, before behaviours, which keeps a reference to
  // the copy rather than to the caller's settings. The servers then start in declaration order.
  Servers(SimWorld& world, const SimSettings& settings)
      : settings_copy(settings),
        behaviours(world, settings_copy),
        global_planning(startAction<action::GlobalPlanning>(settings, "global_planning", behaviours,
                                                            &Behaviours::planGlobally)),
        local_planning(startAction<action::LocalPlanning>(settings, "local_planning", behaviours,
                                                          &Behaviours::planLocally)),
        control_to_goal(startAction<action::Controller>(settings, "control_to_goal", behaviours,
                                                        &Behaviours::followPath)),
        spin_controller(startAction<action::Controller>(settings, "spin_controller", behaviours,
                                                        &Behaviours::spinTo)),
        straight_controller(startAction<action::Controller>(settings, "straight_controller",
                                                            behaviours, &Behaviours::backUp)),
        wait_controller(startAction<action::Controller>(settings, "wait_controller", behaviours,
                                                        &Behaviours::wait)),
        recovery_spin_controller(startAction<action::Controller>(
            settings, "recovery_spin_controller", behaviours, &Behaviours::spinBy)),
        is_global_free(startAction<action::LiftFree>(settings, "is_global_free", behaviours,
                                                     &Behaviours::checkLift)),
        is_fuzzy_global_free(startAction<action::FuzzyLiftFree>(
            settings, "is_fuzzy_global_free", behaviours, &Behaviours::checkLiftFuzzily)),
        force_global_path(startAction<action::ForceGlobalPath>(settings, "force_global_path",
                                                               behaviours, &Behaviours::forcePath)),
        crop_path_pose(startAction<action::CropPathPoint>(settings, "crop_path_pose", behaviours,
                                                          &Behaviours::crop)),
        map_mark(start<SimMapMarkService>(settings, "map_mark")),
        controller_params(start<SimParameterNode>(settings, "controller_params")) {}

  SimSettings settings_copy;
  Behaviours behaviours;
  std::unique_ptr<SimActionServer<action::GlobalPlanning>> global_planning;
  std::unique_ptr<SimActionServer<action::LocalPlanning>> local_planning;
  std::unique_ptr<SimActionServer<action::Controller>> control_to_goal;
  std::unique_ptr<SimActionServer<action::Controller>> spin_controller;
  std::unique_ptr<SimActionServer<action::Controller>> straight_controller;
  std::unique_ptr<SimActionServer<action::Controller>> wait_controller;
  std::unique_ptr<SimActionServer<action::Controller>> recovery_spin_controller;
  std::unique_ptr<SimActionServer<action::LiftFree>> is_global_free;
  std::unique_ptr<SimActionServer<action::FuzzyLiftFree>> is_fuzzy_global_free;
  std::unique_ptr<SimActionServer<action::ForceGlobalPath>> force_global_path;
  std::unique_ptr<SimActionServer<action::CropPathPoint>> crop_path_pose;
  std::unique_ptr<SimMapMarkService> map_mark;
  std::unique_ptr<SimParameterNode> controller_params;
};

SimRobot::SimRobot(const SimSettings& settings)
    : servers_(std::make_unique<Servers>(world_, settings)) {}

// The destructor is defined here, where Servers is a complete type, so that the unique_ptr can
// destroy it.
SimRobot::~SimRobot() = default;

}  // namespace velmora::demo
