/*
 * Drives the CheckNavigateTimeOut and IsLocalPlanningRetry nodes through one-node trees built by
 * NearGoalTree. Each test seeds the robot pose, the goal list and the counters as blackboard
 * entries, then reads back what each tick wrote and printed. tickLogged captures stdout for a
 * single tick and reduces it to log messages, and elapsedAndLimit turns a timeout report into
 * numbers. For the timeout node, a first tick opens a window, and the tests then age it by
 * rewriting retry_start_time instead of sleeping, so the outcome does not depend on scheduling.
 * For the retry node, each tick reads and rewrites the retry_times text entry and the
 * last_goal_pose record, and the tests check the count, the always_failure flag and the log after
 * each pass.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "behaviortree_cpp_v3/exceptions.h"
#include "decision_test_helpers.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "log_capture.hpp"
#include "tree_fixture.hpp"

namespace {

using BT::NodeStatus;
using geometry_msgs::msg::PoseStamped;
using std::chrono::milliseconds;
using SystemTime = std::chrono::system_clock::time_point;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using velmora::testing::logMessages;
using velmora::testing::poseAt;
using velmora::testing::unwritten;

// A report line is this prefix followed by elapsed/limit and the text "(ms).", which is the shape
// elapsedAndLimit parses.
constexpr char kElapsedLinePrefix[] = "[INFO] IsNavigationTimeOut Near goal, local retry time out ";
// Printed after the elapsed line, and only on the tick that times out.
constexpr char kTimedOutLine[] = "[INFO] local retry time out, task failed.";

// A tree of one near-goal node; the robot pose and the goal list are blackboard entries.
class NearGoalTree : public velmora::testing::TreeFixture {
 public:
  // Loads only these two plugins, and every tree in this file uses one of their node IDs.
  NearGoalTree() : TreeFixture({"plugin_navigation_timeout", "plugin_local_retry"}) {}

  // start_pose is the entry both nodes read as the robot position.
  void placeRobot(double x, double y) { blackboard()->set("start_pose", poseAt(x, y)); }
  // Replaces goal_poses with a one-element list, and every tree binds its goal_poses port to this
  // entry.
  void setGoal(const PoseStamped& goal) {
    blackboard()->set("goal_poses", std::vector<PoseStamped>{goal});
  }

  struct Tick {
    NodeStatus status;
    std::vector<std::string> log;
  };
  // The lambda assigns status inside the capture, so the returned lines are exactly those printed
  // during this one tick; IDLE is only a placeholder.
  Tick tickLogged() {
    NodeStatus status = NodeStatus::IDLE;
    const auto lines = velmora::test::captureStdoutLines([&] { status = tickOnce(); });
    return {status, logMessages(lines)};
  }

  // The blackboard get fails while the node has not written the entry, so call this only after a
  // tick that opens a window.
  SystemTime windowStart() const { return blackboard()->get<SystemTime>("retry_start_time"); }
  // Moves the start of the running window, as GenerateForceGlobalPath does on its ticks.
  void startWindowAgo(milliseconds age) {
    // A negative age puts the start in the future, which AStartInTheFutureNeverTimesOut relies on.
    blackboard()->set("retry_start_time", std::chrono::system_clock::now() - age);
  }
};

// ---- CheckNavigateTimeOut -----------------------------------------------------------------

std::string timeOutTree(const std::string& retry_time_out, const std::string& dist_thershold) {
  // update_time is fixed at 1. An empty argument leaves its attribute out, so the node's handling
  // of a missing port is exercised. Example: ("1000", "") gives <CheckNavigateTimeOut
  // goal_poses="{goal_poses}" update_time="1" retry_time_out="1000"/>.
  std::string xml = "<CheckNavigateTimeOut goal_poses=\"{goal_poses}\" update_time=\"1\"";
  if (!retry_time_out.empty()) {
    xml += " retry_time_out=\"" + retry_time_out + "\"";
  }
  if (!dist_thershold.empty()) {
    xml += " dist_thershold=\"" + dist_thershold + "\"";
  }
  return xml + "/>";
}

// The elapsed milliseconds and the limit of an "IsNavigationTimeOut Near goal" line.
std::pair<long, long> elapsedAndLimit(const std::string& message) {
  const std::string prefix = kElapsedLinePrefix;
  long elapsed = 0;
  long limit = 0;
  char rest[8] = {};
  // Example: a message ending in 523/60000(ms). yields {523, 60000}. %ld accepts a minus sign, so
  // a negative elapsed time parses too. %7s fills at most seven characters of the eight-byte
  // buffer, and any other trailing text records a failure and yields {-1, -1}.
  if (message.compare(0, prefix.size(), prefix) != 0 ||
      std::sscanf(message.c_str() + prefix.size(), "%ld/%ld%7s", &elapsed, &limit, rest) != 3 ||
      std::string(rest) != "(ms).") {
    ADD_FAILURE() << "not an elapsed-time line: " << message;
    return {-1, -1};
  }
  return {elapsed, limit};
}

class CheckNavigateTimeOut : public ::testing::Test {
 protected:
  // Robot 0.5 m from the goal: on the radius, which counts as near.
  void SetUp() override {
    tree.placeRobot(0.3, 0.4);
    tree.setGoal(goal);
  }
  // With the default 60000 ms limit, no tick times out unless the test ages the window past it.
  void build(const std::string& retry_time_out = "60000") {
    tree.build(timeOutTree(retry_time_out, "0.5"));
  }
  // Opens the window with the first tick and checks what that tick did.
  void openWindow() {
    // The first tick on a goal fails silently and stamps retry_start_time with the current time,
    // so the stamp must fall between the clock readings taken before and after it.
    const SystemTime before = std::chrono::system_clock::now();
    const NearGoalTree::Tick first = tree.tickLogged();
    EXPECT_EQ(first.status, NodeStatus::FAILURE);
    EXPECT_THAT(first.log, IsEmpty());
    EXPECT_GE(tree.windowStart(), before);
    EXPECT_LE(tree.windowStart(), std::chrono::system_clock::now());
  }

  NearGoalTree tree;
  // The third poseAt argument is the stamp, and ANewGoalOrANewStampRestartsTheWindow changes it to
  // 101 to present a new goal.
  PoseStamped goal = poseAt(0.0, 0.0, 100);
};

TEST_F(CheckNavigateTimeOut, ReportsTheElapsedTimeInsideTheWindowAndWritesNothing) {
  build();
  openWindow();
  // The window is aged 500 ms, well inside the limit, and its start is read afterwards so the test
  // can check that the tick left it unchanged.
  tree.startWindowAgo(milliseconds(500));
  const SystemTime start = tree.windowStart();
  const NearGoalTree::Tick inside = tree.tickLogged();
  EXPECT_EQ(inside.status, NodeStatus::FAILURE);
  ASSERT_EQ(inside.log.size(), 1u);
  const auto [elapsed, limit] = elapsedAndLimit(inside.log[0]);
  // Elapsed covers the 500 ms of aging plus the tick's own time, and the printed limit is the port
  // value.
  EXPECT_GE(elapsed, 500);
  EXPECT_LT(elapsed, 60000);
  EXPECT_EQ(limit, 60000);
  EXPECT_EQ(tree.windowStart(), start);
  EXPECT_TRUE(unwritten(*tree.blackboard(), "always_failure"));
}

TEST_F(CheckNavigateTimeOut, TimesOutOnceThenOpensANewWindowForTheSameGoal) {
  build("1000");
  openWindow();
  // With the window aged 5000 ms against a 1000 ms limit, the near tick succeeds, prints both
  // lines, sets always_failure and restarts the window.
  tree.startWindowAgo(milliseconds(5000));
  const SystemTime before_time_out = std::chrono::system_clock::now();
  const NearGoalTree::Tick timed_out = tree.tickLogged();
  EXPECT_EQ(timed_out.status, NodeStatus::SUCCESS);
  ASSERT_EQ(timed_out.log.size(), 2u);
  EXPECT_GE(elapsedAndLimit(timed_out.log[0]).first, 5000);
  EXPECT_EQ(elapsedAndLimit(timed_out.log[0]).second, 1000);
  EXPECT_EQ(timed_out.log[1], kTimedOutLine);
  EXPECT_TRUE(tree.blackboard()->get<bool>("always_failure"));
  EXPECT_GE(tree.windowStart(), before_time_out);

  // Even with the flag cleared and the window aged past the limit again, the next tick only fails
  // silently and restarts the window, leaving always_failure false.
  tree.blackboard()->set("always_failure", false);
  tree.startWindowAgo(milliseconds(5000));
  const SystemTime before_reopen = std::chrono::system_clock::now();
  const NearGoalTree::Tick reopened = tree.tickLogged();
  EXPECT_EQ(reopened.status, NodeStatus::FAILURE);
  EXPECT_THAT(reopened.log, IsEmpty());
  EXPECT_GE(tree.windowStart(), before_reopen);
  EXPECT_FALSE(tree.blackboard()->get<bool>("always_failure"));
}

TEST_F(CheckNavigateTimeOut, TimesOutOnTheWallClockWithASmallLimit) {
  build("50");
  openWindow();
  // A real sleep shows that the node measures against system_clock, and 120 ms leaves a 70 ms
  // margin over the 50 ms limit.
  std::this_thread::sleep_for(milliseconds(120));
  EXPECT_EQ(tree.tickOnce(), NodeStatus::SUCCESS);
  EXPECT_TRUE(tree.blackboard()->get<bool>("always_failure"));
}

TEST_F(CheckNavigateTimeOut, AStartInTheFutureNeverTimesOut) {
  build("0");
  openWindow();
  // A start 60 s ahead gives an elapsed time near -60000, below even a limit of 0, so the tick
  // only reports that negative value and fails.
  tree.startWindowAgo(milliseconds(-60000));
  const NearGoalTree::Tick tick = tree.tickLogged();
  EXPECT_EQ(tick.status, NodeStatus::FAILURE);
  ASSERT_EQ(tick.log.size(), 1u);
  EXPECT_LT(elapsedAndLimit(tick.log[0]).first, 0);
}

TEST_F(CheckNavigateTimeOut, ANewGoalOrANewStampRestartsTheWindow) {
  // The first goal changes only the stamp to 101, and the second keeps stamp 100 but moves x to
  // 0.1, which SCOPED_TRACE prints to tell the two apart.
  for (const PoseStamped& next_goal : {poseAt(0.0, 0.0, 101), poseAt(0.1, 0.0, 100)}) {
    SCOPED_TRACE(next_goal.pose.position.x);
    // Each case gets its own tree, with the robot on the goal, instead of the fixture's tree.
    NearGoalTree fresh;
    fresh.placeRobot(0.0, 0.0);
    fresh.setGoal(goal);
    fresh.build(timeOutTree("1000", "0.5"));
    ASSERT_EQ(fresh.tickOnce(), NodeStatus::FAILURE);
    fresh.startWindowAgo(milliseconds(5000));
    // The goal changes after the window has aged past the limit, yet the tick fails silently and
    // restarts the window rather than timing out.
    fresh.setGoal(next_goal);
    const SystemTime before = std::chrono::system_clock::now();
    const NearGoalTree::Tick tick = fresh.tickLogged();
    EXPECT_EQ(tick.status, NodeStatus::FAILURE);
    EXPECT_THAT(tick.log, IsEmpty());
    EXPECT_GE(fresh.windowStart(), before);
    EXPECT_TRUE(unwritten(*fresh.blackboard(), "always_failure"));
  }
}

TEST_F(CheckNavigateTimeOut, AHaltInTheMiddleOfAWindowLetsItGoOn) {
  build("1000");
  openWindow();
  // halt returns the root to IDLE but keeps retry_start_time, so the aged window still times out
  // on the next tick.
  tree.tree().rootNode()->halt();
  EXPECT_EQ(tree.tree().rootNode()->status(), NodeStatus::IDLE);
  tree.startWindowAgo(milliseconds(5000));
  EXPECT_EQ(tree.tickOnce(), NodeStatus::SUCCESS);
}

struct DistanceCase {
  std::string name;
  double robot_x;
  double robot_y;
  std::string dist_thershold;  // "" leaves the port out
  // near expects the aged window to time out with SUCCESS and always_failure written, and not near
  // expects FAILURE with the flag unwritten.
  bool near;
};

class CheckNavigateTimeOutDistance : public ::testing::TestWithParam<DistanceCase> {};

// A window that is old enough times out only when the robot counts as near.
TEST_P(CheckNavigateTimeOutDistance, OnlyANearRobotTimesOut) {
  const DistanceCase& distance = GetParam();
  NearGoalTree tree;
  tree.placeRobot(distance.robot_x, distance.robot_y);
  tree.setGoal(poseAt(0.0, 0.0));
  tree.build(timeOutTree("1000", distance.dist_thershold));
  ASSERT_EQ(tree.tickOnce(), NodeStatus::FAILURE);
  tree.startWindowAgo(milliseconds(5000));
  const SystemTime before = std::chrono::system_clock::now();
  EXPECT_EQ(tree.tickOnce(), distance.near ? NodeStatus::SUCCESS : NodeStatus::FAILURE);
  EXPECT_GE(tree.windowStart(), before);  // restarted either way
  EXPECT_EQ(unwritten(*tree.blackboard(), "always_failure"), !distance.near);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckNavigateTimeOutDistance,
    ::testing::Values(DistanceCase{"OnTheRadius", 3.0, 4.0, "5", true},
                      DistanceCase{"JustBeyondTheRadius", 3.0, 4.0001, "5", false},
                      DistanceCase{"RadiusLeftOutRobotOnTheGoal", 0.0, 0.0, "", true},
                      DistanceCase{"RadiusLeftOutRobotOffTheGoal", 0.001, 0.0, "", false},
                      DistanceCase{"RadiusNotANumber", 0.001, 0.0, "near", false}),
    velmora::testing::CaseName());

TEST(CheckNavigateTimeOutInputs, NoReadableStartPoseLogsAndWritesNothing) {
  for (const bool wrong_type : {false, true}) {
    SCOPED_TRACE(wrong_type);
    NearGoalTree tree;
    // false leaves start_pose absent and true stores an int instead of a pose. Both print the same
    // debug line and open no window.
    if (wrong_type) {
      tree.blackboard()->set<int>("start_pose", 1);
    }
    tree.setGoal(poseAt(0.0, 0.0));
    tree.build(timeOutTree("1000", "0.5"));
    const NearGoalTree::Tick tick = tree.tickLogged();
    EXPECT_EQ(tick.status, NodeStatus::FAILURE);
    EXPECT_THAT(tick.log, ElementsAre("[DEBUG] local plan init, quit time out check"));
    EXPECT_TRUE(unwritten(*tree.blackboard(), "retry_start_time"));
  }
}

TEST(CheckNavigateTimeOutInputs, NoGoalFailsWithoutOpeningAWindow) {
  NearGoalTree tree;
  tree.placeRobot(0.0, 0.0);
  // The goal list exists but is empty, so the tick fails before any window is stamped.
  tree.blackboard()->set("goal_poses", std::vector<PoseStamped>{});
  tree.build(timeOutTree("1000", "0.5"));
  EXPECT_EQ(tree.tickOnce(), NodeStatus::FAILURE);
  EXPECT_TRUE(unwritten(*tree.blackboard(), "retry_start_time"));
}

TEST(CheckNavigateTimeOutInputs, AWindowWithoutALengthIsAClearErrorAndWritesNothing) {
  // Both an omitted retry_time_out and the text "soon" build without error and throw only on the
  // tick, before retry_start_time is written.
  for (const std::string& retry_time_out : {std::string(), std::string("soon")}) {
    SCOPED_TRACE(retry_time_out);
    NearGoalTree tree;
    tree.placeRobot(0.0, 0.0);
    tree.setGoal(poseAt(0.0, 0.0));
    tree.build(timeOutTree(retry_time_out, "0.5"));
    EXPECT_THAT([&] { tree.tickOnce(); },
                ::testing::ThrowsMessage<BT::RuntimeError>(::testing::StartsWith(
                    "CheckNavigateTimeOut [CheckNavigateTimeOut]: port [retry_time_out] must be "
                    "a number of milliseconds: ")));
    EXPECT_TRUE(unwritten(*tree.blackboard(), "retry_start_time"));
  }
}

// ---- IsLocalPlanningRetry -----------------------------------------------------------------

constexpr char kDistanceLine[] =
    "[INFO] IsLocalPlanningRetryCondition map has retried dist to goal is ";
// Printed on a counted pass that reads a count of 0 while no last_goal_pose exists yet.
constexpr char kRecordedLine[] =
    "[INFO] IsLocalPlanningRetryCondition map has retried 0 times.Goal pose recorded.";

// count is the value read at the start of the tick, before the node increments it.
std::string retriedLine(int count) {
  return "[INFO] IsLocalPlanningRetryCondition map has retried " + std::to_string(count) + " times";
}

class IsLocalPlanningRetry : public ::testing::Test {
 protected:
  // Robot 0.3 m from the goal, inside the 0.5 m radius; the navigator's seed "0".
  void SetUp() override {
    tree.placeRobot(0.3, 0.0);
    tree.setGoal(goal);
    tree.blackboard()->set<std::string>("retry_times", "0");
  }
  void build(const std::string& dist_thershold = "0.5") {
    // The literal 9 on the retry_times port appears in no expected value here. The count the tests
    // set and read is the blackboard entry retry_times, which MissingCountThrows shows the node
    // reads by that name.
    std::string xml = "<IsLocalPlanningRetry goal_poses=\"{goal_poses}\" retry_times=\"9\"";
    if (!dist_thershold.empty()) {
      xml += " dist_thershold=\"" + dist_thershold + "\"";
    }
    tree.build(xml + "/>");
  }
  std::string retryTimes() const { return tree.blackboard()->get<std::string>("retry_times"); }

  NearGoalTree tree;
  PoseStamped goal = poseAt(0.0, 0.0, 100);
};

TEST_F(IsLocalPlanningRetry, CountsNearPassesAndFailsTheTaskFromTheThirdOn) {
  build();
  struct Pass {
    std::string retry_times;
    std::string last_line;
    const char* always_failure;  // "unwritten", "false" or "true"
  };
  // Traced from "0": pass 1 reads 0, records the goal and writes 1. Passes 2 and 3 read 1 and 2,
  // write 2 and 3, and write always_failure false. From pass 4 on, the count read is 3, stays 3,
  // and always_failure becomes true.
  const std::vector<Pass> passes = {{"1", kRecordedLine, "unwritten"},
                                    {"2", retriedLine(1), "false"},
                                    {"3", retriedLine(2), "false"},
                                    {"3", retriedLine(3), "true"},
                                    {"3", retriedLine(3), "true"}};
  for (std::size_t index = 0; index < passes.size(); ++index) {
    SCOPED_TRACE(index);
    const NearGoalTree::Tick tick = tree.tickLogged();
    EXPECT_EQ(tick.status, NodeStatus::SUCCESS);
    // Every pass prints the distance, 0.3 here, as plain text after the prefix, followed by the
    // count line.
    EXPECT_THAT(tick.log, ElementsAre(std::string(kDistanceLine) + "0.3", passes[index].last_line));
    EXPECT_EQ(retryTimes(), passes[index].retry_times);
    // This three-way value lets one table column cover the flag being absent as well as true or
    // false.
    const std::string always_failure =
        unwritten(*tree.blackboard(), "always_failure")
            ? "unwritten"
            : (tree.blackboard()->get<bool>("always_failure") ? "true" : "false");
    EXPECT_EQ(always_failure, passes[index].always_failure);
  }
  EXPECT_EQ(tree.blackboard()->get<PoseStamped>("last_goal_pose"), goal);
}

TEST_F(IsLocalPlanningRetry, ANewGoalRestartsTheCount) {
  for (const char* count : {"2", "3"}) {
    SCOPED_TRACE(count);
    tree.blackboard()->set<std::string>("retry_times", count);
    // An older stamp, 99 against the goal's 100, marks a different goal, so the count of 2 or 3
    // and the set flag are reset: the tick prints retriedLine(0), writes 1, clears the flag and
    // records the new goal.
    tree.blackboard()->set("last_goal_pose", poseAt(0.0, 0.0, 99));  // older stamp
    tree.blackboard()->set("always_failure", true);
    // The tree is rebuilt in each iteration, after its entries are seeded.
    build();
    const NearGoalTree::Tick tick = tree.tickLogged();
    EXPECT_EQ(tick.status, NodeStatus::SUCCESS);
    EXPECT_THAT(tick.log, ElementsAre(std::string(kDistanceLine) + "0.3", retriedLine(0)));
    EXPECT_EQ(retryTimes(), "1");
    EXPECT_FALSE(tree.blackboard()->get<bool>("always_failure"));
    EXPECT_EQ(tree.blackboard()->get<PoseStamped>("last_goal_pose"), goal);
  }
}

TEST_F(IsLocalPlanningRetry, CountTextIsReadAsStoiDoes) {
  struct CountCase {
    std::string text;
    std::string next;
  };
  // Under stoi rules, "2x" reads as 2 and " +1" as 1, so each next count is one more, and "-2"
  // becomes -1. last_goal_pose matches the goal, so these are passes on the same goal.
  for (const CountCase& count :
       {CountCase{"2x", "3"}, CountCase{" +1", "2"}, CountCase{"-2", "-1"}}) {
    SCOPED_TRACE(count.text);
    tree.blackboard()->set<std::string>("retry_times", count.text);
    tree.blackboard()->set("last_goal_pose", goal);
    build();
    EXPECT_EQ(tree.tickOnce(), NodeStatus::SUCCESS);
    EXPECT_EQ(retryTimes(), count.next);
  }
}

TEST_F(IsLocalPlanningRetry, ARobotOnOrBeyondTheRadiusIsNotCounted) {
  // The robot is 0.3 m away, so a 0.3 radius excludes it. This node counts only strictly inside
  // the radius, unlike CheckNavigateTimeOut, where 0.5 on a 0.5 radius is near. An omitted radius
  // also excludes it.
  for (const std::string& dist_thershold : {std::string("0.3"), std::string()}) {
    SCOPED_TRACE(dist_thershold);
    build(dist_thershold);
    const NearGoalTree::Tick tick = tree.tickLogged();
    EXPECT_EQ(tick.status, NodeStatus::SUCCESS);
    EXPECT_THAT(tick.log, ElementsAre(std::string(kDistanceLine) + "0.3"));
    EXPECT_EQ(retryTimes(), "0");
    EXPECT_TRUE(unwritten(*tree.blackboard(), "last_goal_pose"));
  }
}

TEST_F(IsLocalPlanningRetry, NoRobotPoseOrNoGoalIsASilentSuccess) {
  struct InputCase {
    std::string name;
    std::function<void(BT::Blackboard&)> change;
    std::string goal_poses;
  };
  // NoStartPose stores start_pose as an int. GoalListNeverWritten binds the port to {no_goals},
  // which no case writes.
  const std::vector<InputCase> cases = {
      {"NoStartPose", [](BT::Blackboard& bb) { bb.set<int>("start_pose", 0); }, "{goal_poses}"},
      {"EmptyGoalList",
       [](BT::Blackboard& bb) { bb.set("goal_poses", std::vector<PoseStamped>{}); },
       "{goal_poses}"},
      {"GoalListNeverWritten", [](BT::Blackboard&) {}, "{no_goals}"}};
  for (const InputCase& input : cases) {
    SCOPED_TRACE(input.name);
    NearGoalTree fresh;
    fresh.blackboard()->set<std::string>("retry_times", "0");
    // The name works as a flag: only NoStartPose skips placing the robot, so the int is its only
    // start_pose entry.
    if (input.name != "NoStartPose") {
      fresh.placeRobot(0.0, 0.0);
    }
    fresh.setGoal(goal);
    input.change(*fresh.blackboard());
    fresh.build("<IsLocalPlanningRetry dist_thershold=\"0.5\" goal_poses=\"" + input.goal_poses +
                "\"/>");
    const NearGoalTree::Tick tick = fresh.tickLogged();
    EXPECT_EQ(tick.status, NodeStatus::SUCCESS);
    EXPECT_THAT(tick.log, IsEmpty());
    EXPECT_EQ(fresh.blackboard()->get<std::string>("retry_times"), "0");
    EXPECT_TRUE(unwritten(*fresh.blackboard(), "last_goal_pose"));
  }
}

TEST_F(IsLocalPlanningRetry, BadCountOrMissingGoalRecordThrowsBeforeWritingAnything) {
  build();
  // Non-digits give invalid_argument and a value past int range gives out_of_range. A nonzero
  // count with no last_goal_pose then makes the node's get fail, and none of the three throws
  // writes anything.
  tree.blackboard()->set<std::string>("retry_times", "abc");
  EXPECT_THAT([&] { tree.tickOnce(); },
              ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq("stoi")));
  tree.blackboard()->set<std::string>("retry_times", "99999999999");
  EXPECT_THAT([&] { tree.tickOnce(); },
              ::testing::ThrowsMessage<std::out_of_range>(::testing::StrEq("stoi")));
  tree.blackboard()->set<std::string>("retry_times", "1");
  EXPECT_THAT([&] { tree.tickOnce(); },
              ::testing::ThrowsMessage<BT::RuntimeError>(
                  ::testing::StrEq("Blackboard::get() error. Missing key [last_goal_pose]")));
  EXPECT_EQ(retryTimes(), "1");
  EXPECT_TRUE(unwritten(*tree.blackboard(), "last_goal_pose"));
  EXPECT_TRUE(unwritten(*tree.blackboard(), "always_failure"));
}

TEST(IsLocalPlanningRetryInputs, MissingCountThrows) {
  NearGoalTree tree;
  tree.placeRobot(0.0, 0.0);
  tree.setGoal(poseAt(0.0, 0.0));
  // No retry_times entry is seeded, so the node's read of it throws before any goal is recorded.
  tree.build("<IsLocalPlanningRetry dist_thershold=\"0.5\" goal_poses=\"{goal_poses}\"/>");
  EXPECT_THAT([&] { tree.tickOnce(); }, ::testing::ThrowsMessage<BT::RuntimeError>(::testing::StrEq(
                                            "Blackboard::get() error. Missing key [retry_times]")));
  EXPECT_TRUE(unwritten(*tree.blackboard(), "last_goal_pose"));
}

}  // namespace
