// ControlToGoal against simulated "control_to_goal" servers, in trees built by the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "action_test_support.hpp"
#include "log_capture.hpp"
#include "manual_action_server.hpp"
#include "nav_messages.hpp"
#include "sim_action_server.hpp"
#include "timed_out_goals.hpp"
#include "tree_fixture.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Not;
using velmora::test::SimActionServer;
using velmora::testing::LogLine;
using velmora::testing::LogLineMatching;
using velmora::testing::ManualActionServer;
using velmora::testing::pose;
using velmora::testing::segment;
using velmora::testing::TreeFixture;
using velmora_nav_protocol::action::Controller;
using velmora_nav_protocol::action::LocalPlanning_Result;
using Script = velmora::test::GoalScript<Controller>;
using Status = BT::NodeStatus;

// Name under which the simulated servers listen and which the node's goals must reach.
constexpr char kServer[] = "control_to_goal";
// `local_result` is bound to a blackboard entry, while `controller_id` and `control_rate` are
// literals; the first test checks they arrive in the goal as "follow" and 20.
constexpr char kTree[] =
    "<ControlToGoal local_result=\"{local_result}\" controller_id=\"follow\""
    " control_rate=\"20\"/>";

// Every field holds a distinct non-default value so the goal test can tell which ones are
// forwarded; the path is in "odom", while the goal is expected in "map".
LocalPlanning_Result localResult() {
  LocalPlanning_Result result;
  result.path = segment({pose(1, 0, "odom"), pose(2, 0, "odom")}, "odom");
  result.ctrl_value = 0.7f;
  result.ctrl_flag_a = 1;
  result.ctrl_flag_b = 2;
  result.ctrl_flag_c = 3;
  result.ctrl_flag_d = 4;
  result.start_target_yaw = 0.5f;
  return result;
}

// A controller tree over a fresh client node with the host's first values seeded.
class ControlTree {
 public:
  // The three entries are seeded before build so the first tick finds them; `path_updated` must
  // exist, since a tick without it throws (see MissingPathUpdatedFailsTheFirstTickNamingTheKey).
  explicit ControlTree(const std::string& xml = kTree)
      : fixture_({"plugin_control_to_goal"}, 2s, 1s) {
    fixture_.blackboard()->set<bool>("path_updated", false);
    fixture_.blackboard()->set<bool>("controller_success", false);
    fixture_.blackboard()->set("local_result", localResult());
    fixture_.build(xml);
  }

  BT::Blackboard::Ptr blackboard() { return fixture_.blackboard(); }
  Status tick() { return fixture_.tickOnce(); }
  Status tickUntilDone() { return fixture_.tickUntilDone(); }
  // The tree is the single ControlToGoal element, so its root is the node under test and halt()
  // can be called on it directly.
  BT::TreeNode& node() { return *fixture_.tree().rootNode(); }
  // get<bool> throws on a missing key; the constructor's seed makes the entry always present here.
  bool controllerSuccess() { return blackboard()->get<bool>("controller_success"); }
  void setControllerSuccess(bool value) { blackboard()->set<bool>("controller_success", value); }

 private:
  TreeFixture fixture_;
};

// Feedback published between two ticks is taken in by the first and handed to the node's
// hook by the second.
void deliver(ControlTree& tree,
             const std::shared_ptr<rclcpp_action::ServerGoalHandle<Controller>>& goal,
             bool is_success, int times = 1) {
  // Each round publishes one feedback and spends two ticks on it, so `times` = 60 costs 120 ticks
  // against one goal.
  for (int i = 0; i < times; ++i) {
    auto feedback = std::make_shared<Controller::Feedback>();
    feedback->is_success = is_success;
    goal->publish_feedback(feedback);
    velmora::testing::awaitDelivery();
    // ASSERT inside a void helper only returns from the helper; the calling test carries on after
    // a failed tick.
    ASSERT_EQ(tree.tick(), Status::RUNNING);
    ASSERT_EQ(tree.tick(), Status::RUNNING);
  }
}

// Only the frame is rewritten ("odom" becomes "map"); the stamp, poses and segment fields are
// copied. `target_yaw` stays 0 although `start_target_yaw` is 0.5.
TEST(ControlToGoal, GoalFollowsTheLocalPathInTheMapFrame) {
  SimActionServer<Controller> server(kServer);
  server.set_default(Script::hold());
  ControlTree tree;
  EXPECT_EQ(tree.tick(), Status::RUNNING);
  ASSERT_TRUE(server.wait_for_goals(1));

  const auto local = localResult();
  const auto goal = server.goals()[0];
  EXPECT_EQ(goal.path.header.frame_id, "map");
  EXPECT_EQ(goal.path.header.stamp, local.path.header.stamp);
  EXPECT_EQ(goal.path.poses, local.path.poses);
  EXPECT_FLOAT_EQ(goal.path.segment_value, local.path.segment_value);
  EXPECT_EQ(goal.path.segment_code, local.path.segment_code);
  EXPECT_FLOAT_EQ(goal.ctrl_value, 0.7f);
  EXPECT_EQ(goal.ctrl_flag_a, 1);
  EXPECT_EQ(goal.ctrl_flag_b, 2);
  EXPECT_EQ(goal.ctrl_flag_c, 3);
  EXPECT_EQ(goal.ctrl_flag_d, 4);
  EXPECT_EQ(goal.controller_id, "follow");
  EXPECT_EQ(goal.control_rate, 20);
  EXPECT_FLOAT_EQ(goal.target_yaw, 0.0f);
}

// With nothing bound, the goal equals a default Goal except for the "map" frame: empty path, empty
// controller id, and a control rate of 0.
TEST(ControlToGoal, UnboundLocalResultSendsAnEmptyPathInTheMapFrame) {
  SimActionServer<Controller> server(kServer);
  server.set_default(Script::hold());
  ControlTree tree("<ControlToGoal/>");
  EXPECT_EQ(tree.tick(), Status::RUNNING);
  ASSERT_TRUE(server.wait_for_goals(1));

  Controller::Goal expected;
  expected.path.header.frame_id = "map";
  EXPECT_EQ(server.goals()[0], expected);
}

// Trace: 59 positives leave false and the 60th writes true. After a manual reset, the 61st writes
// true again, so the count keeps going past the threshold. One negative writes false and restarts
// the count, so another 60 positives are needed.
TEST(ControlToGoal, SixtyConsecutivePositiveFeedbacksReportProgress) {
  ManualActionServer<Controller> server(kServer);
  ControlTree tree;
  ASSERT_EQ(tree.tick(), Status::RUNNING);
  const auto goal = server.goal(0);
  ASSERT_NE(goal, nullptr);

  deliver(tree, goal, true, 59);
  EXPECT_FALSE(tree.controllerSuccess()) << "59 are not enough";
  deliver(tree, goal, true);
  EXPECT_TRUE(tree.controllerSuccess()) << "the 60th writes true";
  // Resetting by hand shows the next positive writes true itself rather than leaving an old value
  // in place.
  tree.setControllerSuccess(false);
  deliver(tree, goal, true);
  EXPECT_TRUE(tree.controllerSuccess()) << "and so does every further one";

  deliver(tree, goal, false);
  EXPECT_FALSE(tree.controllerSuccess()) << "a negative one writes false";
  deliver(tree, goal, true, 59);
  EXPECT_FALSE(tree.controllerSuccess()) << "and the count starts again";
  deliver(tree, goal, true);
  EXPECT_TRUE(tree.controllerSuccess());
}

// The count outlives a success: the node's next goal reports progress on its first feedback.
TEST(ControlToGoal, SuccessReportsProgressAndKeepsTheCount) {
  ManualActionServer<Controller> server(kServer);
  ControlTree tree;
  ASSERT_EQ(tree.tick(), Status::RUNNING);
  const auto first = server.goal(0);
  ASSERT_NE(first, nullptr);
  deliver(tree, first, true, 60);
  tree.setControllerSuccess(false);

  // An empty result is enough; the node's success path does not need any result field to report
  // SUCCESS.
  first->succeed(std::make_shared<Controller::Result>());
  velmora::test::StdoutCapture capture;
  EXPECT_EQ(tree.tickUntilDone(), Status::SUCCESS);
  EXPECT_THAT(capture.stop(), Contains(LogLine("INFO", "ControlAction::on_success")));
  EXPECT_TRUE(tree.controllerSuccess());

  // Cleared so that only the second goal's first feedback can set it; true here means the count of
  // 60 carried over from the first goal.
  tree.setControllerSuccess(false);
  ASSERT_EQ(tree.tick(), Status::RUNNING);
  const auto second = server.goal(1);
  ASSERT_NE(second, nullptr);
  deliver(tree, second, true);
  EXPECT_TRUE(tree.controllerSuccess());
}

// One way a goal can end: the server's script, the status the node must return, and whether the
// cancel hook's log line is expected.
struct EndCase {
  const char* name;
  Script script;
  Status status;
  bool logs_cancel;
};

// Both ends clear a `controller_success` preset to true, though a cancel still reports SUCCESS and
// an abort FAILURE.
TEST(ControlToGoal, AbortAndCancelReportNoProgress) {
  const std::vector<EndCase> cases = {
      {"aborted", Script::abort(), Status::FAILURE, false},
      {"cancelled", Script::cancel(), Status::SUCCESS, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SimActionServer<Controller> server(kServer);
    server.set_default(test.script);
    ControlTree tree;
    // Preset to true so that writing false is visible afterwards.
    tree.setControllerSuccess(true);

    velmora::test::StdoutCapture capture;
    EXPECT_EQ(tree.tickUntilDone(), test.status);
    const auto lines = capture.stop();
    EXPECT_FALSE(tree.controllerSuccess());
    if (test.logs_cancel) {
      EXPECT_THAT(lines, Contains(LogLine("INFO", "ControlAction::on_cancelled")));
    } else {
      // "[A-Z]+" accepts any level, so an abort must print no ControlAction line at all.
      EXPECT_THAT(lines, Not(Contains(LogLineMatching("[A-Z]+", "ControlAction.*"))));
    }
  }
}

// Halting a running goal writes false even with no feedback having arrived.
TEST(ControlToGoal, HaltReportsNoProgress) {
  SimActionServer<Controller> server(kServer);
  server.set_default(Script::hold());
  ControlTree tree;
  ASSERT_EQ(tree.tick(), Status::RUNNING);
  tree.setControllerSuccess(true);
  tree.node().halt();
  EXPECT_FALSE(tree.controllerSuccess());
}

// The re-sent goal is the one built on the tick that consumed the flag.
TEST(ControlToGoal, UpdatedPathIsConsumedAndResentWhileTheControllerWorks) {
  SimActionServer<Controller> server(kServer);
  server.set_default(Script::hold());
  ControlTree tree;
  ASSERT_EQ(tree.tick(), Status::RUNNING);
  ASSERT_TRUE(server.wait_for_goals(1));

  auto updated = localResult();
  updated.path.poses = {pose(8, 8, "odom")};
  tree.blackboard()->set("local_result", updated);
  // Both entries change before the tick, so the tick that consumes the flag builds its goal from
  // the new path.
  tree.blackboard()->set<bool>("path_updated", true);
  EXPECT_EQ(tree.tick(), Status::RUNNING);
  // The node resets the flag itself; if it were left true, every later tick would send the goal
  // again.
  EXPECT_FALSE(tree.blackboard()->get<bool>("path_updated"));
  // Waits up to 1 s for the second goal to arrive.
  ASSERT_TRUE(server.wait_for_goals(2, 1s));
  EXPECT_EQ(server.goals()[1].path.poses, updated.path.poses);
  EXPECT_EQ(server.goals()[1].path.header.frame_id, "map");
}

// Uses TreeFixture directly so `path_updated` is never seeded; the expected text is the engine's
// own message for a missing key.
TEST(ControlToGoal, MissingPathUpdatedFailsTheFirstTickNamingTheKey) {
  SimActionServer<Controller> server(kServer);
  TreeFixture fixture({"plugin_control_to_goal"}, 2s, 1s);
  fixture.build("<ControlToGoal/>");
  try {
    fixture.tickOnce();
    ADD_FAILURE() << "the tick went through";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Blackboard::get() error. Missing key [path_updated]");
  }
  // No goal was sent, so the key is read before the goal goes out.
  EXPECT_TRUE(server.goals().empty());
}

// Whatever the controller sends for a goal that the execution limit gave up on, the node reports
// no progress and no later tick turns that goal's result into a status.
TEST(ControlToGoalTimeOut, ReportsNoProgressWhateverTheCancelBrings) {
  velmora::testing::TimedOutGoals<Controller> node("plugin_control_to_goal", "control_to_goal");
  node.blackboard()->set<bool>("path_updated", false);
  node.blackboard()->set<bool>("controller_success", false);
  node.blackboard()->set("local_result", localResult());
  node.build("<ControlToGoal local_result=\"{local_result}\" exec_timeout=\"1\"/>");
  // The first goal is aborted to give a known starting state; that abort alone must yield FAILURE.
  ASSERT_EQ(node.abortFirstGoal(Controller::Result()), Status::FAILURE);
  for (const auto& order : velmora::testing::timeOutCancelOrders()) {
    SCOPED_TRACE(order.name);
    // Preset to true each round so the check below can see a write of false.
    node.blackboard()->set<bool>("controller_success", true);  // as after earlier progress
    const auto run = node.runPastTheLimit(order.answer, Controller::Result());
    EXPECT_THAT(velmora::testing::hookLines(run.lines, "ControlAction"), ::testing::IsEmpty());
    // The fallback is true, so a missing entry fails this check just as a true one would.
    EXPECT_FALSE(node.entry<bool>("controller_success", true));
  }
}

}  // namespace
