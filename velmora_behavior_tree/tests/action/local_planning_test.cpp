// LocalPlanning against a simulated "local_planning" server, in trees built by the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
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
using geometry_msgs::msg::Polygon;
using geometry_msgs::msg::PoseStamped;
using ::testing::Contains;
using velmora::test::SimActionServer;
using velmora::testing::LogLine;
using velmora::testing::point;
using velmora::testing::polygon;
using velmora::testing::pose;
using velmora::testing::segment;
using velmora::testing::TreeFixture;
using velmora_nav_protocol::action::GlobalPlanning_Result;
using velmora_nav_protocol::action::LocalPlanning;
using velmora_nav_protocol::action::LocalPlanning_Result;
using Script = velmora::test::GoalScript<LocalPlanning>;
using Status = BT::NodeStatus;

// Yaw of 4π in single precision, which the abort and time-out tests expect in the published target
// yaws. The tests compare it with EXPECT_FLOAT_EQ, so the last bits need not match exactly.
constexpr float kFourPi = 12.566371f;

// The tree most tests share. Its global_result, local_result and exec_timeout ports are bound to
// entries the fixture seeds, and planning_id is a literal the goal must carry. The speed limit has
// no port here: the goal's max_speed comes from the blackboard key max_speed, as the missing-key
// test shows.
constexpr char kTree[] =
    "<LocalPlanning global_result=\"{global_result}\" planning_id=\"lp-1\""
    " local_result=\"{local_result}\" exec_timeout=\"{exec_timeout}\"/>";

// What GlobalPlanning left on the blackboard, with values in the fields it never publishes too.
GlobalPlanning_Result globalResult() {
  // Each field gets a distinct non-default value. The success test compares the whole rewritten
  // entry, so it fails if the node drops or changes any field other than plan and post_task_poses.
  GlobalPlanning_Result result;
  result.plan = velmora::testing::plan({segment({pose(0, 0), pose(5, 0)})});
  result.goal_zones = {polygon({point(0, 0), point(1, 0), point(1, 1)})};
  result.origin_zones = {polygon({point(8, 8), point(9, 9), point(8, 9)})};
  result.start_target_yaw = 0.1f;
  result.end_target_yaw = 0.2f;
  result.plan_text = "corridor";
  result.goal_mode.data = 2;
  result.action_id.data = 9;
  result.err_code = 4;
  result.planner_param_a = 0.5f;
  result.planner_param_b = 1.5f;
  return result;
}

// A local planner answer with every field set, including the ones the node must clear.
LocalPlanning_Result plannerResult() {
  // The success test expects plan, ctrl_flag_a, ctrl_flag_d and request_to_global_planning reset
  // in the published copy, so each is set to a non-default value here. All other fields must pass
  // through unchanged.
  LocalPlanning_Result result;
  // Three poses in the odom frame. The first, (1,0,odom), is what start_pose must become on
  // success, and it differs from the seeded map pose (-1,-1).
  result.path = segment({pose(1, 0, "odom"), pose(2, 0, "odom"), pose(3, 0, "odom")}, "odom");
  // Two segments, the second holding a single pose. The success test expects this plan copied into
  // the rewritten global_result.
  result.plan = velmora::testing::plan({segment({pose(0, 0), pose(1, 0)}), segment({pose(1, 0)})});
  result.result_zones = {polygon({point(2, 2), point(3, 3), point(2, 3)})};
  result.start_target_yaw = 0.3f;
  result.end_target_yaw = 0.4f;
  result.ctrl_value = 0.7f;
  result.ctrl_flag_a = 1;
  result.is_spin = true;
  result.extra_flag = true;
  result.ctrl_flag_b = 2;
  result.extra_number = 17;
  result.covered_point = {point(1, 1)};
  result.post_task_poses = {pose(6, 6), pose(7, 7)};
  result.ctrl_flag_c = 3;
  result.ctrl_flag_d = 1;
  // True here: success must clear it in the published result, while abort must carry it over.
  result.request_to_global_planning = true;
  result.extra_value = 0.9f;
  return result;
}

// The fixture serves "local_planning" and loads only the local planning plugin. Tests seed or
// override blackboard entries before calling fixture_.build, because the constructor has already
// filled the defaults.
class LocalPlanningTest : public ::testing::Test {
 protected:
  // exec_timeout starts at 0 for the tests that set no limit; the time-out test raises it to 1
  // before building. start_pose starts at (-1,-1) so a test can tell whether the node replaced it.
  LocalPlanningTest() : server_("local_planning"), fixture_({"plugin_local_planning"}, 2s, 1s) {
    blackboard()->set("global_result", globalResult());
    blackboard()->set<float>("max_speed", 0.8f);
    blackboard()->set<int>("exec_timeout", 0);
    blackboard()->set("start_pose", pose(-1, -1));
  }

  BT::Blackboard::Ptr blackboard() { return fixture_.blackboard(); }
  template <typename T>
  T entry(const std::string& key) {
    // A key that was never set makes get throw BT::RuntimeError, which fails the calling test.
    return blackboard()->get<T>(key);
  }
  // Records a failure unless exactly one goal reached the server. When no goal arrived it returns
  // a default goal, so the field checks that follow still run instead of indexing an empty list.
  LocalPlanning::Goal onlyGoal() {
    EXPECT_EQ(server_.goals().size(), 1u);
    return server_.goals().empty() ? LocalPlanning::Goal() : server_.goals()[0];
  }

  // Declared before fixture_, so the server is constructed before the fixture's tree and destroyed
  // after it.
  SimActionServer<LocalPlanning> server_;
  TreeFixture fixture_;
};

// The goal takes its plan, zones, text, mode and id from global_result, planning_id from the
// literal attribute, and max_speed from the blackboard (0.8).
TEST_F(LocalPlanningTest, GoalIsBuiltFromTheGlobalResultAndTheSpeedLimit) {
  server_.set_default(Script::succeed(plannerResult()));
  fixture_.build(kTree);
  ASSERT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);

  const auto global = globalResult();
  const auto goal = onlyGoal();
  EXPECT_EQ(goal.plan, global.plan);
  EXPECT_EQ(goal.goal_zones, global.goal_zones);
  EXPECT_EQ(goal.planning_id, "lp-1");
  EXPECT_EQ(goal.plan_text, "corridor");
  EXPECT_EQ(goal.goal_mode.data, 2);
  EXPECT_EQ(goal.action_id.data, 9);
  // kTree binds no covered_point_input_local, so covered_point stays empty.
  EXPECT_TRUE(goal.covered_point.empty());
  EXPECT_FLOAT_EQ(goal.max_speed, 0.8f);
  EXPECT_FLOAT_EQ(goal.planner_param_a, 0.5f);
  EXPECT_FLOAT_EQ(goal.planner_param_b, 1.5f);
}

// Bound inputs win over the global result: mode 4 over 2, id 11 over 9, two zones over the single
// triangle. The covered points come only from covered_point_input_local.
TEST_F(LocalPlanningTest, BoundInputsOverrideWhatTheGlobalResultCarries) {
  std_msgs::msg::Int16 goal_mode;
  goal_mode.data = 4;
  std_msgs::msg::Int32 action_id;
  action_id.data = 11;
  const std::vector<Polygon> zones = {polygon({point(1, 1), point(2, 1), point(2, 2)}),
                                      polygon({point(3, 3), point(4, 3), point(4, 4)})};
  blackboard()->set("goal_mode_result", goal_mode);
  blackboard()->set("action_id_result", action_id);
  blackboard()->set("goal_zones", zones);
  blackboard()->set("covered", std::vector<Point32>{point(7, 7)});
  server_.set_default(Script::succeed(plannerResult()));
  fixture_.build(
      "<LocalPlanning global_result=\"{global_result}\" goal_mode_result=\"{goal_mode_result}\""
      " action_id_result=\"{action_id_result}\" goal_zones=\"{goal_zones}\""
      " covered_point_input_local=\"{covered}\"/>");
  ASSERT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);

  const auto goal = onlyGoal();
  EXPECT_EQ(goal.goal_mode.data, 4);
  EXPECT_EQ(goal.action_id.data, 11);
  EXPECT_EQ(goal.goal_zones, zones);
  EXPECT_EQ(goal.covered_point, (std::vector<Point32>{point(7, 7)}));
}

// One successful goal writes four entries: local_result, global_result, post_task_pose and
// start_pose. It also sets path_updated.
TEST_F(LocalPlanningTest, SuccessPublishesTheLocalPathAndRewritesTheGlobalResult) {
  const auto planned = plannerResult();
  server_.set_default(Script::succeed(planned));
  fixture_.build(kTree);

  // Created after build and before ticking, so the captured lines cover only the run.
  velmora::test::StdoutCapture capture;
  EXPECT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);
  EXPECT_THAT(capture.stop(),
              Contains(LogLine("DEBUG", "LocalPlanningAction path_updated is true")));

  // The published local result is the planner's answer with four fields reset to defaults. Every
  // other field, the odom path included, is kept.
  LocalPlanning_Result published = planned;
  published.plan = velmora_nav_protocol::msg::PlanSet();
  published.ctrl_flag_a = 0;
  published.ctrl_flag_d = 0;
  published.request_to_global_planning = false;
  EXPECT_EQ(entry<LocalPlanning_Result>("local_result"), published);

  // Starts from the old global result and replaces only plan and post_task_poses with the
  // planner's. The comparison therefore pins down exactly which fields the node rewrites.
  GlobalPlanning_Result rewritten = globalResult();
  rewritten.plan = planned.plan;
  rewritten.post_task_poses = planned.post_task_poses;
  EXPECT_EQ(entry<GlobalPlanning_Result>("global_result"), rewritten);
  EXPECT_EQ(entry<std::vector<PoseStamped>>("post_task_pose"), planned.post_task_poses);
  // The first pose of the local path, (1,0,odom), replaces the seeded (-1,-1).
  EXPECT_EQ(entry<PoseStamped>("start_pose"), pose(1, 0, "odom"));
  EXPECT_TRUE(entry<bool>("path_updated"));
}

// Without a global result the goal carries an empty plan, and the entry `global_result` is
// written anyway; an empty local path leaves `start_pose` as it was.
TEST_F(LocalPlanningTest, UnboundGlobalResultAndEmptyPathStillSucceed) {
  // This answer has a default, empty path but a one-segment plan and one post-task pose.
  LocalPlanning_Result planned;
  planned.plan = velmora::testing::plan({segment({pose(1, 1)})});
  planned.post_task_poses = {pose(2, 2)};
  server_.set_default(Script::succeed(planned));
  fixture_.build("<LocalPlanning local_result=\"{local_result}\"/>");

  EXPECT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);
  EXPECT_TRUE(onlyGoal().plan.segments.empty());
  // The global_result entry the fixture seeded is replaced. The expected value is a default result
  // carrying only the planner's plan and post_task_poses.
  GlobalPlanning_Result rewritten;
  rewritten.plan = planned.plan;
  rewritten.post_task_poses = planned.post_task_poses;
  EXPECT_EQ(entry<GlobalPlanning_Result>("global_result"), rewritten);
  // Still the seeded pose, because the empty path has no first pose to copy.
  EXPECT_EQ(entry<PoseStamped>("start_pose"), pose(-1, -1));
  EXPECT_TRUE(entry<bool>("path_updated"));
}

TEST_F(LocalPlanningTest, AbortPublishesOnlyTheReplanningRequestAndFourPiYaws) {
  server_.set_default(Script::abort(plannerResult()));
  fixture_.build(kTree);

  velmora::test::StdoutCapture capture;
  EXPECT_EQ(fixture_.tickUntilDone(), Status::FAILURE);
  EXPECT_THAT(capture.stop(),
              Contains(LogLine(
                  "INFO", "LocalPlanningAction::on_aborted, request_to_global_planning is true")));
  // The expected result is default except for two things: request_to_global_planning, copied from
  // the aborted answer, and both target yaws, which become kFourPi. The aborted answer's yaws 0.3
  // and 0.4 are not kept.
  LocalPlanning_Result expected;
  expected.start_target_yaw = kFourPi;
  expected.end_target_yaw = kFourPi;
  expected.request_to_global_planning = true;
  EXPECT_EQ(entry<LocalPlanning_Result>("local_result"), expected);
}

// No result has arrived: there is no re-planning request to pass on.
TEST_F(LocalPlanningTest, ExecutionLimitBeforeAnyResultPublishesNoReplanningRequest) {
  // The server holds the goal and refuses the cancel. With exec_timeout set to 1 below, the node
  // gives up after one second without having received any result.
  server_.set_default(Script::hold().refuse_cancel());
  blackboard()->set<int>("exec_timeout", 1);
  fixture_.build(kTree);

  velmora::test::StdoutCapture capture;
  EXPECT_EQ(fixture_.tickUntilDone(), Status::FAILURE);
  EXPECT_THAT(capture.stop(),
              Contains(LogLine(
                  "INFO", "LocalPlanningAction::on_aborted, request_to_global_planning is false")));
  // The request flag is false because no answer was ever received, but the end yaw is still
  // kFourPi.
  const auto published = entry<LocalPlanning_Result>("local_result");
  EXPECT_FALSE(published.request_to_global_planning);
  EXPECT_FLOAT_EQ(published.end_target_yaw, kFourPi);
}

// A canceled goal returns SUCCESS and writes nothing.
TEST_F(LocalPlanningTest, CancelledGoalSucceedsAndLeavesTheLocalResult) {
  LocalPlanning_Result earlier;
  earlier.is_spin = true;
  blackboard()->set("local_result", earlier);
  server_.set_default(Script::cancel());
  fixture_.build(kTree);

  velmora::test::StdoutCapture capture;
  EXPECT_EQ(fixture_.tickUntilDone(), Status::SUCCESS);
  EXPECT_THAT(capture.stop(), Contains(LogLine("INFO", "LocalPlanningAction::on_cancelled")));
  EXPECT_EQ(entry<LocalPlanning_Result>("local_result"), earlier);
  // getAny returns nullptr for a key that was never set, so the cancel path created no
  // path_updated entry.
  EXPECT_EQ(blackboard()->getAny("path_updated"), nullptr);
}

// A bare fixture with an empty blackboard, so max_speed is missing on the first tick.
TEST(LocalPlanningWithoutSpeedLimit, FirstTickThrowsNamingTheKey) {
  SimActionServer<LocalPlanning> server("local_planning");
  TreeFixture fixture({"plugin_local_planning"}, 2s, 1s);
  fixture.build("<LocalPlanning/>");
  try {
    fixture.tickOnce();
    // Reached only if tickOnce returned instead of throwing.
    ADD_FAILURE() << "the tick went through";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Blackboard::get() error. Missing key [max_speed]");
  }
  // The throw happens before the node sends any goal.
  EXPECT_TRUE(server.goals().empty());
}

// Whatever the planner sends for a goal that the execution limit gave up on, the published
// result asks for a global plan as the last answer the node took did.
TEST(LocalPlanningTimeOut, PublishesTheReplanRequestItHeldWhateverTheCancelBrings) {
  velmora::testing::TimedOutGoals<LocalPlanning> node("plugin_local_planning", "local_planning");
  node.blackboard()->set("global_result", globalResult());
  node.blackboard()->set<float>("max_speed", 0.8f);
  node.blackboard()->set<int>("exec_timeout", 1);
  node.build(kTree);
  LocalPlanning_Result replan;
  replan.request_to_global_planning = true;
  // The first goal is aborted with request_to_global_planning true, so that is the answer the node
  // holds.
  ASSERT_EQ(node.abortFirstGoal(replan), Status::FAILURE);
  for (const auto& order : velmora::testing::timeOutCancelOrders()) {
    SCOPED_TRACE(order.name);
    // Cleared before each order, so a true flag afterwards can only come from this run's
    // publishing.
    node.blackboard()->set("local_result", LocalPlanning_Result());
    // Whatever the server sends here is a default result whose request flag is false. A true flag
    // afterwards therefore shows the node published the answer it held.
    const auto run = node.runPastTheLimit(order.answer, LocalPlanning_Result());
    // ElementsAre requires exactly one hook line per order, so a second on_aborted or any other
    // hook fails the check.
    EXPECT_THAT(
        velmora::testing::hookLines(run.lines, "LocalPlanningAction"),
        ::testing::ElementsAre(LogLine(
            "INFO", "LocalPlanningAction::on_aborted, request_to_global_planning is true")));
    const auto published = node.entry("local_result", LocalPlanning_Result());
    EXPECT_TRUE(published.request_to_global_planning);
    EXPECT_FLOAT_EQ(published.end_target_yaw, kFourPi);
  }
}

}  // namespace
