// The simulated robot's servers against goals they cannot honour. On a real ROS 2 any client
// reaches them, so each such goal ends ABORTED with its reason on standard output, and the server
// goes on to serve the next goal; the path math refuses what would not fit its counts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "navigator_process.hpp"
#include "rclcpp/rclcpp.hpp"
#include "rclcpp_action/rclcpp_action.hpp"
#include "sim_robot.hpp"
#include "sim_world.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/crop_path_point.hpp"
#include "velmora_nav_protocol/action/force_global_path.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"

namespace velmora::demo {
namespace {

using namespace std::chrono_literals;
namespace action = velmora_nav_protocol::action;
using Code = rclcpp_action::ResultCode;

// NaN fails every ordered comparison, so these cases show that each check refuses it explicitly
// rather than letting it slip through a range test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs the call and returns the UnhonourableGoal message, or "(nothing thrown)" when the call
// returns. Any other exception type escapes this function and fails the test.
std::string what(const std::function<void()>& call) {
  try {
    call();
  } catch (const UnhonourableGoal& refusal) {
    return refusal.what();
  }
  return "(nothing thrown)";
}

// Builds a stamped pose with yaw 0 from plain x and y.
geometry_msgs::msg::PoseStamped at(double x, double y) {
  return toPoseStamped(PlanarPose{x, y, 0.0});
}

// Paths are refused by length: 1e9 m and NaN both trip the 30000 m limit. The map diagonal, about
// 28284 m, fits and yields 113139 poses at 0.25 m spacing.
TEST(SimPathMath, RefusesWhatItsCountsCannotHold) {
  EXPECT_EQ(what([] {
              straightPath({0, 0, 0}, {1e9, 0, 0}, 0.25);
            }),
            "a path of 1e+09 m is longer than the 30000 m planned here");
  EXPECT_EQ(what([] {
              straightPath({0, 0, 0}, {kNaN, 0, 0}, 0.25);
            }),
            "a path of nan m is longer than the 30000 m planned here");
  // Corner to corner of the map fits.
  EXPECT_EQ(straightPath({-10000, -10000, 0}, {10000, 10000, 0}, 0.25).size(), 113139u);

  // A negative duration, one just past 3e6 s, a huge one and NaN are each refused with a "a motion
  // of" message.
  for (const double seconds : {-1.0, 3.1e6, 1e300, kNaN}) {
    EXPECT_NE(what([seconds] { motionSteps(seconds, 0.02); }).find("a motion of "),
              std::string::npos)
        << seconds;
  }
  EXPECT_EQ(what([] { motionSteps(1e300, 0.02); }),
            "a motion of 1e+300 s is not one from 0 to 3e+06 s");
  // Zero seconds still gives one step.
  EXPECT_EQ(motionSteps(0.0, 0.02), 1);
  // 0.05 / 0.02 is 2.5, and the count comes out as 3, so partial steps round up.
  EXPECT_EQ(motionSteps(0.05, 0.02), 3);
  // The upper limit of 3e6 s is accepted and gives 3e6 / 0.02 = 150000000 steps.
  EXPECT_EQ(motionSteps(3.0e6, 0.02), 150000000);
}

// The map edges are inclusive: 10000.5 is refused, while the corner (-10000, 10000) passes. A NaN
// yaw gets a "not a finite pose" message instead of "off the map".
TEST(SimPathMath, NamesThePoseOffTheMapOrNotFinite) {
  EXPECT_EQ(what([] {
              requireOnMap({10000.5, 0, 0}, "goal pose");
            }),
            "goal pose (10000.5, 0, yaw 0) is off the map (x and y from -10000 to 10000 m)");
  EXPECT_EQ(what([] {
              requireOnMap({0, 1, kNaN}, "spin target");
            }),
            "spin target (0, 1, yaw nan) is not a finite pose");
  EXPECT_EQ(what([] { requireOnMap({-10000, 10000, 6.2}, "goal pose"); }), "(nothing thrown)");

  // The pose limit is kMaxPathPoses, 200000 by the message. One pose more is refused, exactly the
  // limit passes.
  EXPECT_EQ(what([] { requireFollowable(std::vector(kMaxPathPoses + 1, at(0, 0)), "path"); }),
            "a path of 200001 poses is longer than the 200000 followed here");
  EXPECT_EQ(what([] { requireFollowable(std::vector(kMaxPathPoses, at(0, 0)), "path"); }),
            "(nothing thrown)");

  // speedOrElse keeps a speed from 0.01 to 10 m/s, replaces 0 with the fallback, and refuses 1e-9
  // and NaN.
  EXPECT_DOUBLE_EQ(speedOrElse(0.0, 1.5), 1.5);  // a goal that names no speed
  EXPECT_DOUBLE_EQ(speedOrElse(10.0, 1.5), 10.0);
  EXPECT_EQ(what([] { speedOrElse(1e-9, 1.5); }), "speed 1e-09 m/s is outside 0.01 to 10 m/s");
  EXPECT_EQ(what([] { speedOrElse(kNaN, 1.5); }), "speed nan m/s is outside 0.01 to 10 m/s");
}

// speed defaults to 0, which speedOrElse above treats as no speed named.
action::Controller::Goal following(std::vector<geometry_msgs::msg::PoseStamped> poses,
                                   float speed = 0.0f) {
  action::Controller::Goal goal;
  goal.path.poses = std::move(poses);
  goal.ctrl_value = speed;
  return goal;
}

// One goal the server cannot honour, what it says about it, and a goal it serves afterwards.
struct Refusal {
  // Shown through SCOPED_TRACE when a check in the loop fails.
  std::string name;
  // Must end ABORTED.
  std::function<Code()> send_unhonourable;
  std::vector<std::string> says;  // in this order, on one line
  // Must end SUCCEEDED after the refusal, showing the same server still serves goals.
  std::function<Code()> send_next;
};

class SimServers : public ::testing::Test {
 protected:
  // rclcpp is initialised once for the whole suite, before any fixture is built, and shut down
  // after the last test.
  static void SetUpTestSuite() { rclcpp::init(0, nullptr); }
  static void TearDownTestSuite() { rclcpp::shutdown(); }

  // The servers narrate on standard output, which is read here from before they start until
  // after they are gone.
  void SetUp() override {
    // cout is redirected before the SimRobot is built, so the servers' startup lines land in
    // narration_ as well.
    previous_output_ = std::cout.rdbuf(narration_.rdbuf());
    SimSettings settings;
    settings.speed = 5.0;
    // Each test gets a fresh SimRobot.
    robot_ = std::make_unique<SimRobot>(settings);
    // The executor spins only the test's client node; send spins it to complete the client's
    // futures.
    executor_.add_node(node_);
  }
  void TearDown() override {
    // The robot is destroyed before cout is restored, so anything printed while it shuts down
    // still goes to narration_.
    robot_.reset();
    std::cout.rdbuf(previous_output_);
  }

  // Each stage (server discovery, goal acceptance, result) has its own timeout. A timeout or
  // rejection adds a non-fatal failure and returns UNKNOWN, so the caller's code check fails too
  // but later cases still run.
  template <typename ActionT>
  Code send(const std::string& server, const typename ActionT::Goal& goal) {
    auto client = rclcpp_action::create_client<ActionT>(node_, server);
    if (!client->wait_for_action_server(10s)) {
      ADD_FAILURE() << server << " not available";
      return Code::UNKNOWN;
    }
    auto accepted = client->async_send_goal(goal);
    // A null goal handle means the server rejected the goal rather than accepting it.
    if (executor_.spin_until_future_complete(accepted, 10s) != rclcpp::FutureReturnCode::SUCCESS ||
        !accepted.get()) {
      ADD_FAILURE() << server << " did not accept the goal";
      return Code::UNKNOWN;
    }
    // The result is requested for the handle of the accepted goal.
    auto result = client->async_get_result(accepted.get());
    if (executor_.spin_until_future_complete(result, 30s) != rclcpp::FutureReturnCode::SUCCESS) {
      ADD_FAILURE() << server << " sent no result";
      return Code::UNKNOWN;
    }
    return result.get().code;
  }

  Code plan(const std::vector<geometry_msgs::msg::PoseStamped>& goal_poses) {
    action::GlobalPlanning::Goal goal;
    goal.goal_poses = goal_poses;
    return send<action::GlobalPlanning>("global_planning", goal);
  }

  Code follow(const action::Controller::Goal& goal) {
    return send<action::Controller>("control_to_goal", goal);
  }

  // Only the straight distance and speed are set, and the goal goes to straight_controller.
  Code backUp(float distance, float speed) {
    action::Controller::Goal goal;
    goal.straight_dist = distance;
    goal.straight_speed = speed;
    return send<action::Controller>("straight_controller", goal);
  }

  // Only spin_dist is set, and the goal goes to recovery_spin_controller.
  Code spinBy(float angle) {
    action::Controller::Goal goal;
    goal.spin_dist = angle;
    return send<action::Controller>("recovery_spin_controller", goal);
  }

  // Only target_yaw is set, and the goal goes to spin_controller.
  Code spinTo(float yaw) {
    action::Controller::Goal goal;
    goal.target_yaw = yaw;
    return send<action::Controller>("spin_controller", goal);
  }

  Code forcePath(const geometry_msgs::msg::PoseStamped& to) {
    action::ForceGlobalPath::Goal goal;
    goal.goal_pose = to;
    return send<action::ForceGlobalPath>("force_global_path", goal);
  }

  Code crop(const geometry_msgs::msg::PoseStamped& to) {
    action::CropPathPoint::Goal goal;
    goal.goal_pose = to;
    return send<action::CropPathPoint>("crop_path_pose", goal);
  }

  // The narration since the last call.
  std::string newNarration() {
    // read_ is the offset already handed out, so each call returns only what was printed since the
    // previous call.
    std::string text = narration_.str().substr(read_);
    read_ += text.size();
    return text;
  }

  std::ostringstream narration_;
  std::streambuf* previous_output_ = nullptr;
  size_t read_ = 0;
  std::unique_ptr<SimRobot> robot_;
  // Built when gtest constructs the fixture, which happens after SetUpTestSuite, so rclcpp::init
  // has already run.
  rclcpp::Node::SharedPtr node_ = std::make_shared<rclcpp::Node>("sim_servers_test");
  rclcpp::executors::SingleThreadedExecutor executor_;
};

// Where `fragments` appear on one line of `text`, in this order.
bool saidOnOneLine(const std::string& text, const std::vector<std::string>& fragments) {
  // Each line is checked on its own; the function is true as soon as one line holds every fragment
  // in order.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (velmora::testing::firstOutOfOrder(line, fragments).empty()) {
      return true;
    }
  }
  return false;
}

TEST_F(SimServers, AbortAGoalTheyCannotHonourSayWhyAndServeTheNext) {
  // The shared tail of the off-map messages, appended to each off-map case's prefix.
  const std::string off_map = " is off the map (x and y from -10000 to 10000 m): aborts";
  const float huge = 1e30f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In the spin case, the message gives 3.33333e+29 s for 1e30 rad, which is a third of the
  // angle's value in seconds.
  const std::vector<Refusal> refusals = {
      {"goal far off the map",
       [&] { return plan({at(1e9, 0)}); },
       {"[sim global_planning] goal pose (1e+09, 0, yaw 0)" + off_map},
       [&] { return plan({at(1, 0)}); }},
      {"goal not a number",
       [&] { return plan({at(kNaN, 0)}); },
       {"[sim global_planning] goal pose (nan, 0, yaw 0) is not a finite pose: aborts"},
       [&] { return plan({at(0, 1)}); }},
      {"speed too low to arrive",
       [&] {
         // 1e-9 m/s lies below the 0.01 m/s minimum.
         return follow(following({at(0, 0), at(0.5, 0)}, 1e-9f));
       },
       {"[sim control_to_goal] speed 1e-09 m/s is outside 0.01 to 10 m/s: aborts"},
       [&] {
         // The same path with no speed named passes, so only the speed caused the refusal above.
         return follow(following({at(0, 0), at(0.5, 0)}));
       }},
      {"path leaving the map",
       [&] {
         // The message counts poses from 0, so the off-map pose at y 20000 is pose 1.
         return follow(following({at(0, 0), at(0, 20000)}));
       },
       {"[sim control_to_goal] path pose 1 (0, 20000, yaw 0)" + off_map},
       [&] { return follow(following({at(0.5, 0)}, 2.0f)); }},
      {"path too long",
       [&] {
         // Four 10000 m legs make 40000 m, over the 30000 m limit, although every pose lies on the
         // map.
         return follow(following({at(0, 0), at(10000, 0), at(0, 0), at(10000, 0), at(0, 0)}));
       },
       {"[sim control_to_goal] a path of 40000 m is longer than the 30000 m followed here: "
        "aborts"},
       [&] { return follow(following({at(0.5, 0)})); }},
      {"back-up off the map",
       [&] { return backUp(huge, 0.0f); },
       {"[sim straight_controller] back-up end (", off_map},
       [&] { return backUp(0.2f, 1.0f); }},
      {"back-up speed not a number",
       [&] { return backUp(0.2f, nan); },
       {"[sim straight_controller] speed nan m/s is outside 0.01 to 10 m/s: aborts"},
       [&] { return backUp(-0.2f, 0.0f); }},
      {"spin too long to time",
       [&] { return spinBy(huge); },
       {"[sim recovery_spin_controller] a motion of 3.33333e+29 s is not one from 0 to 3e+06 s: "
        "aborts"},
       [&] { return spinBy(0.3f); }},
      {"spin target not a number",
       [&] { return spinTo(nan); },
       {"[sim spin_controller] spin target (", ", yaw nan) is not a finite pose: aborts"},
       [&] { return spinTo(0.2f); }},
      {"forced path off the map",
       [&] { return forcePath(at(0, -1e5)); },
       {"[sim force_global_path] goal pose (0, -100000, yaw 0)" + off_map},
       [&] { return forcePath(at(1, 0)); }},
      {"crop target not finite",
       [&] { return crop(at(std::numeric_limits<double>::infinity(), 0)); },
       {"[sim crop_path_pose] goal pose (inf, 0, yaw 0) is not a finite pose: aborts"},
       [&] { return crop(at(2, 0)); }},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_EQ(refusal.send_unhonourable(), Code::ABORTED);
    // Read right after the refusal, so it holds only what that goal made the server print.
    const std::string said = newNarration();
    EXPECT_TRUE(saidOnOneLine(said, refusal.says)) << said;
    // gtest evaluates the streamed newNarration only when this check fails.
    EXPECT_EQ(refusal.send_next(), Code::SUCCEEDED) << newNarration();
    // This drops the next goal's narration in the passing case, so the following refusal's check
    // starts from fresh text.
    newNarration();
  }
}

}  // namespace
}  // namespace velmora::demo
