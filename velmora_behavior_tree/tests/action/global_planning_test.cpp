// GlobalPlanning against a simulated "global_planning" server, in trees built by the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "action_test_support.hpp"
#include "log_capture.hpp"
#include "nav_messages.hpp"
#include "sim_action_server.hpp"
#include "std_msgs/msg/int16.hpp"
#include "std_msgs/msg/int32.hpp"
#include "timed_out_goals.hpp"
#include "tree_fixture.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace {

using namespace std::chrono_literals;
using geometry_msgs::msg::Point32;
using geometry_msgs::msg::PoseStamped;
using ::testing::Contains;
using ::testing::Not;
using velmora::test::SimActionServer;
using velmora::testing::LogLine;
using velmora::testing::point;
using velmora::testing::polygon;
using velmora::testing::pose;
using velmora::testing::segment;
using velmora::testing::TreeFixture;
using velmora_nav_protocol::action::GlobalPlanning;
using velmora_nav_protocol::action::GlobalPlanning_Result;
using velmora_nav_protocol::action::LocalPlanning_Result;
using Script = velmora::test::GoalScript<GlobalPlanning>;
using Status = BT::NodeStatus;

// Every port bound; the port `err_num` writes to its own entry, apart from the fixed key.
constexpr char kBoundTree[] =
    "<GlobalPlanning goal_poses=\"{goal_poses}\" planning_id=\"plan-7\" goal_mode=\"{goal_mode}\""
    " action_id=\"{action_id}\" goal_zone=\"{goal_zone}\""
    " covered_point_input_global=\"{covered_in}\" global_result=\"{global_result}\""
    " goal_mode_result=\"{goal_mode_result}\" action_id_result=\"{action_id_result}\""
    " teb_input=\"{teb_input}\" covered_point_output_global=\"{covered_out}\""
    " err_num=\"{err_out}\" exec_timeout=\"{exec_timeout}\"/>";

// A planner answer with something in every field, the ones the node must not pass on included.
GlobalPlanning_Result plannerResult() {
  // Several of these fields are dropped from `global_result` on success: origin_zones, extra_word,
  // covered_point, err_code, extra_value and both planner params.
  GlobalPlanning_Result result;
  // Two segments, the second in "odom"; only the first becomes the path of `teb_input`.
  result.plan = velmora::testing::plan(
      {segment({pose(1, 1), pose(2, 1)}), segment({pose(2, 1), pose(3, 3)}, "odom")});
  result.goal_zones = {polygon({point(0, 0), point(1, 0), point(1, 1)})};
  result.origin_zones = {polygon({point(5, 5), point(6, 6), point(5, 6)})};
  result.start_target_yaw = 0.5f;
  result.end_target_yaw = 1.57f;
  result.extra_word = 99;
  result.plan_text = "corridor";
  result.goal_mode.data = 3;
  result.action_id.data = 42;
  result.covered_point = {point(1, 1), point(2, 2), point(3, 3)};
  // A success still carries a nonzero code here, yet err_num must read 0 afterwards, so a success
  // never publishes it.
  result.err_code = 7;
  result.post_task_poses = {pose(9, 9)};
  result.extra_value = 2.5f;
  result.planner_param_a = 0.25f;
  result.planner_param_b = 0.75f;
  return result;
}

// Only the error number is set; every other field stays at its default.
GlobalPlanning_Result abortedResult(int err_code) {
  GlobalPlanning_Result result;
  result.err_code = err_code;
  return result;
}

// `server_` is declared before `fixture_`, so the server is built first and destroyed last,
// outliving the tree's client.
class GlobalPlanningTest : public ::testing::Test {
 protected:
  // Inputs only are seeded; outputs stay unset so hasValue can show which ones the node wrote.
  GlobalPlanningTest() : server_("global_planning"), fixture_({"plugin_global_planning"}, 2s, 1s) {
    auto blackboard = fixture_.blackboard();
    std_msgs::msg::Int16 goal_mode;
    goal_mode.data = 2;
    std_msgs::msg::Int32 action_id;
    action_id.data = 9;
    blackboard->set("goal_poses", std::vector<PoseStamped>{pose(4, 5), pose(6, 7)});
    blackboard->set("goal_mode", goal_mode);
    blackboard->set("action_id", action_id);
    blackboard->set("goal_zone", std::vector<Point32>{point(4, 4), point(5, 5)});
    blackboard->set("covered_in", std::vector<Point32>{point(0.5f, 0.5f)});
    blackboard->set<int>("exec_timeout", 0);
  }

  BT::Blackboard::Ptr blackboard() { return fixture_.blackboard(); }
  template <typename T>
  T entry(const std::string& key) {
    return blackboard()->get<T>(key);
  }
  // getAny gives null for a missing key; an entry that exists but holds no value counts as no
  // value as well.
  bool hasValue(const std::string& key) {
    const auto* value = blackboard()->getAny(key);
    return value != nullptr && !value->empty();
  }

  SimActionServer<GlobalPlanning> server_;
  TreeFixture fixture_;
};

// The planner answers after 100 ms while the loop ticks every 10 ms. Each tick logs "sendGoal", so
// the number of those lines equals `ticks`, yet only one goal reaches the server.
TEST_F(GlobalPlanningTest, GoalCarriesTheInputsAndEveryTickLogsWhileThePlannerWorks) {
  server_.push(Script::succeed(plannerResult()).after(100ms));
  fixture_.build(kBoundTree);

  velmora::test::StdoutCapture capture;
  int ticks = 1;
  Status status = fixture_.tickOnce();
  // The cap of 500 ticks bounds the wait to roughly 5 s if the node never leaves RUNNING.
  while (status == Status::RUNNING && ticks < 500) {
    std::this_thread::sleep_for(10ms);
    status = fixture_.tickOnce();
    ++ticks;
  }
  const auto lines = capture.stop();

  EXPECT_EQ(status, Status::SUCCESS);
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            // substr(4) skips the three-character padded field and the space that
                            // LogLineMatching describes as "[ 0-9]{3} ".
                            return line.size() > 4 &&
                                   line.substr(4) == "[INFO] GlobalPlanningAction sendGoal";
                          }),
            ticks);
  EXPECT_THAT(lines, Contains(LogLine("INFO", "GlobalPlanningAction::on_success")));

  ASSERT_EQ(server_.goals().size(), 1u);
  const auto goal = server_.goals()[0];
  EXPECT_EQ(goal.goal_poses, (std::vector<PoseStamped>{pose(4, 5), pose(6, 7)}));
  EXPECT_EQ(goal.planning_id, "plan-7");
  EXPECT_EQ(goal.goal_mode.data, 2);
  EXPECT_EQ(goal.action_id.data, 9);
  EXPECT_EQ(goal.goal_zone, (std::vector<Point32>{point(4, 4), point(5, 5)}));
  EXPECT_EQ(goal.covered_point, (std::vector<Point32>{point(0.5f, 0.5f)}));
}

TEST_F(GlobalPlanningTest, SuccessPublishesThePlanWithoutWhatLaterNodesMustNotSee) {
  const auto planned = plannerResult();
  server_.set_default(Script::succeed(planned));
  fixture_.build(kBoundTree);
  ASSERT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);

  // Only the fields copied here survive into `global_result`; all the others must come out at
  // their defaults.
  GlobalPlanning_Result expected;
  expected.plan = planned.plan;
  expected.goal_zones = planned.goal_zones;
  expected.start_target_yaw = planned.start_target_yaw;
  expected.end_target_yaw = planned.end_target_yaw;
  expected.plan_text = planned.plan_text;
  expected.goal_mode = planned.goal_mode;
  expected.action_id = planned.action_id;
  expected.post_task_poses = planned.post_task_poses;
  EXPECT_EQ(entry<GlobalPlanning_Result>("global_result"), expected);
  EXPECT_EQ(entry<std_msgs::msg::Int16>("goal_mode_result").data, 3);
  EXPECT_EQ(entry<std_msgs::msg::Int32>("action_id_result").data, 42);
  // Empty even though the planner sent three covered points.
  EXPECT_TRUE(entry<std::vector<Point32>>("covered_out").empty());
  EXPECT_EQ(entry<int>("err_out"), 0);
  // The fixed key is written alongside the bound `err_out`.
  EXPECT_EQ(entry<int>("err_num"), 0);
  // Another fixed key that needs no port binding.
  EXPECT_EQ(entry<std::vector<PoseStamped>>("post_task_pose"), planned.post_task_poses);

  LocalPlanning_Result teb_input;
  // Only the path is set, from segment 0; all the other LocalPlanning fields stay at their
  // defaults.
  teb_input.path = planned.plan.segments[0];
  EXPECT_EQ(entry<LocalPlanning_Result>("teb_input"), teb_input);
}

// The first success leaves `path_updated` absent entirely, and the second success writes it true;
// both runs send a goal, so two goals arrive.
TEST_F(GlobalPlanningTest, PathUpdatedIsRaisedFromTheSecondSuccessOfTheNodeOn) {
  server_.set_default(Script::succeed(plannerResult()));
  fixture_.build(kBoundTree);

  ASSERT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);
  EXPECT_EQ(blackboard()->getAny("path_updated"), nullptr);
  ASSERT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);
  EXPECT_TRUE(entry<bool>("path_updated"));
  EXPECT_EQ(server_.goals().size(), 2u);
}

// Without segments there is no first segment to take, and `teb_input` comes out as a default
// value.
TEST_F(GlobalPlanningTest, PlanWithoutSegmentsGivesAnEmptyTebInput) {
  GlobalPlanning_Result planned;
  planned.plan_text = "nothing to follow";
  server_.set_default(Script::succeed(planned));
  fixture_.build(kBoundTree);

  EXPECT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);
  EXPECT_EQ(entry<LocalPlanning_Result>("teb_input"), LocalPlanning_Result());
}

// Code 5 goes to the bound entry and the fixed key, and into the log line; `global_result` stays
// unwritten.
TEST_F(GlobalPlanningTest, AbortPublishesThePlannersErrorNumber) {
  server_.set_default(Script::abort(abortedResult(5)));
  fixture_.build(kBoundTree);

  velmora::test::StdoutCapture capture;
  EXPECT_EQ(fixture_.tickUntilDone(), Status::FAILURE);
  EXPECT_THAT(capture.stop(),
              Contains(LogLine("INFO", "GlobalPlanningAction::on_aborted, err_code: 5")));
  EXPECT_EQ(entry<int>("err_out"), 5);
  EXPECT_EQ(entry<int>("err_num"), 5);
  EXPECT_FALSE(hasValue("global_result"));
}

// Seconds in the port: 1 s gives a 1000 ms limit. No result has arrived, so there is no
// planner error number to publish: 0.
TEST_F(GlobalPlanningTest, ExecutionLimitBeforeAnyResultFailsWithErrorNumberZero) {
  // The server never answers and refuses the cancel, so only the execution limit can end the goal.
  server_.set_default(Script::hold().refuse_cancel());
  blackboard()->set<int>("exec_timeout", 1);
  fixture_.build(kBoundTree);

  velmora::test::StdoutCapture capture;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fixture_.tickUntilDone(), Status::FAILURE);
  // The 1 s limit must have passed fully before the node fails.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_THAT(capture.stop(),
              Contains(LogLine("INFO", "GlobalPlanningAction::on_aborted, err_code: 0")));
  // The limit triggers exactly one cancel request.
  EXPECT_EQ(server_.cancel_requests(), 1u);
  EXPECT_EQ(entry<int>("err_out"), 0);
  EXPECT_EQ(entry<int>("err_num"), 0);
}

// A cancel reports SUCCESS but must leave every output and fixed key without a value.
TEST_F(GlobalPlanningTest, CancelledGoalSucceedsAndWritesNothing) {
  server_.set_default(Script::cancel());
  fixture_.build(kBoundTree);

  velmora::test::StdoutCapture capture;
  EXPECT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);
  const auto lines = capture.stop();
  EXPECT_THAT(lines, Contains(LogLine("INFO", "GlobalPlanningAction::on_cancelled")));
  EXPECT_THAT(lines, Not(Contains(LogLine("INFO", "GlobalPlanningAction::on_success"))));
  for (const char* key : {"global_result", "teb_input", "err_out", "err_num", "post_task_pose"}) {
    EXPECT_FALSE(hasValue(key)) << key;
  }
}

// With only `goal_poses` bound, the fixed keys `err_num` and `post_task_pose` are still written,
// while the unbound `global_result` is not.
TEST_F(GlobalPlanningTest, UnboundOutputsStillLeaveTheFixedKeys) {
  const auto planned = plannerResult();
  server_.set_default(Script::succeed(planned));
  fixture_.build("<GlobalPlanning goal_poses=\"{goal_poses}\"/>");

  EXPECT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);
  EXPECT_EQ(entry<int>("err_num"), 0);
  EXPECT_EQ(entry<std::vector<PoseStamped>>("post_task_pose"), planned.post_task_poses);
  EXPECT_FALSE(hasValue("global_result"));
}

// Whatever the planner sends for a goal that the execution limit gave up on, the node publishes
// the error number of the last answer it took: 5, from the goal before.
TEST(GlobalPlanningTimeOut, PublishesTheErrorNumberItHeldWhateverTheCancelBrings) {
  // exec_timeout 1 gives the 1000 ms limit; the first goal aborts with 5, and that number stays
  // held.
  velmora::testing::TimedOutGoals<GlobalPlanning> node("plugin_global_planning", "global_planning");
  node.blackboard()->set<int>("exec_timeout", 1);
  node.build(kBoundTree);
  ASSERT_EQ(node.abortFirstGoal(abortedResult(5)), Status::FAILURE);
  for (const auto& order : velmora::testing::timeOutCancelOrders()) {
    SCOPED_TRACE(order.name);
    // Preset to -1 so that any write by the node shows.
    node.blackboard()->set<int>("err_num", -1);
    node.blackboard()->set<int>("err_out", -1);
    // The planner answers 7 for the timed-out goal, yet exactly one on_aborted line appears,
    // reporting 5.
    const auto run = node.runPastTheLimit(order.answer, abortedResult(7));
    EXPECT_THAT(
        velmora::testing::hookLines(run.lines, "GlobalPlanningAction"),
        ::testing::ElementsAre(LogLine("INFO", "GlobalPlanningAction::on_aborted, err_code: 5")));
    // The fallback of 0 makes a missing entry fail the check too.
    EXPECT_EQ(node.entry<int>("err_out", 0), 5);
    EXPECT_EQ(node.entry<int>("err_num", 0), 5);
  }
}

}  // namespace
