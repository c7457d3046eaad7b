// ControlSpin against a simulated "spin_controller", in trees built by the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "served_node.hpp"
#include "timed_out_goals.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::FloatEq;
using velmora::testing::LogLine;
using velmora_nav_protocol::action::Controller;
using velmora_nav_protocol::action::GlobalPlanning_Result;
using velmora_nav_protocol::action::LocalPlanning_Result;
using Script = velmora::test::GoalScript<Controller>;
using Status = BT::NodeStatus;

// Attribute text binding both planning results; tests append it to other attributes.
constexpr char kBothResults[] = "global_result=\"{global_result}\" local_result=\"{local_result}\"";

// Only the two yaws are set, since ControlSpin reads nothing else from either result in these
// tests.
GlobalPlanning_Result globalResult(float start_yaw, float end_yaw) {
  GlobalPlanning_Result result;
  result.start_target_yaw = start_yaw;
  result.end_target_yaw = end_yaw;
  return result;
}

LocalPlanning_Result localResult(float start_yaw, float end_yaw) {
  LocalPlanning_Result result;
  result.start_target_yaw = start_yaw;
  result.end_target_yaw = end_yaw;
  return result;
}

// A ControlSpin node with `path_updated` false and both planning results on the blackboard.
class SpinNode : public velmora::testing::ServedNode<Controller> {
 public:
  // Seeds path_updated false, which ControlSpin's tick requires. It also seeds global yaws 0.5 and
  // 1.57 and local yaws -0.75 and 2.25, then builds a tree holding one node with the given
  // attributes.
  explicit SpinNode(const std::string& attributes)
      : ServedNode<Controller>("plugin_control_spin", "spin_controller") {
    blackboard()->set<bool>("path_updated", false);
    setGlobalResult(globalResult(0.5f, 1.57f));
    blackboard()->set("local_result", localResult(-0.75f, 2.25f));
    build("<ControlSpin " + attributes + "/>");
  }

  // Lets a test change the global yaws between runs without rebuilding the tree.
  void setGlobalResult(const GlobalPlanning_Result& result) {
    blackboard()->set("global_result", result);
  }
};

struct YawCase {
  const char* attributes;
  float target_yaw;
};

// type must exactly match one of four names, case included, and the result it names must be bound;
// otherwise target_yaw stays 0. For example, local_start_target_yaw with only global_result bound
// gives 0.
TEST(ControlSpin, TypeNamesTheYawExactlyAndAnythingElseLeavesItAtZero) {
  const std::vector<YawCase> cases = {
      {"type=\"start_target_yaw\" global_result=\"{global_result}\"", 0.5f},
      {"type=\"end_target_yaw\" global_result=\"{global_result}\"", 1.57f},
      {"type=\"end_target_yaw\" global_result=\"{global_result}\" local_result=\"{local_result}\"",
       1.57f},
      {"type=\"local_start_target_yaw\" local_result=\"{local_result}\"", -0.75f},
      {"type=\"local_end_target_yaw\" local_result=\"{local_result}\"", 2.25f},
      {"type=\"local_start_target_yaw\" global_result=\"{global_result}\"", 0.0f},
      {"type=\"end_target_yaw\" local_result=\"{local_result}\"", 0.0f},
      {"type=\"Start_target_yaw\" global_result=\"{global_result}\"", 0.0f},
      {"type=\"spin\" global_result=\"{global_result}\" local_result=\"{local_result}\"", 0.0f},
      {"global_result=\"{global_result}\" local_result=\"{local_result}\"", 0.0f},
  };
  // Each case builds a fresh node, so no yaw from an earlier goal leaks into the next case.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.attributes);
    SpinNode spin(test.attributes);
    EXPECT_EQ(spin.run(), Status::SUCCESS);
    ASSERT_EQ(spin.server().goals().size(), 1u);
    EXPECT_THAT(spin.lastGoal().target_yaw, FloatEq(test.target_yaw));
  }
}

TEST(ControlSpin, GoalCarriesTheControllerPortsAndLeavesTheOtherFieldsDefault) {
  SpinNode spin(std::string(kBothResults) +
                " type=\"end_target_yaw\" controller_id=\"spin_ctl\" control_rate=\"20\"");
  EXPECT_EQ(spin.run(), Status::SUCCESS);
  Controller::Goal expected;
  expected.target_yaw = 1.57f;
  expected.controller_id = "spin_ctl";
  expected.control_rate = 20;
  // The whole goal is compared, so every field besides these three must stay default.
  EXPECT_EQ(spin.lastGoal(), expected);
}

// An unknown type sends the yaw of the previous goal. Here that is 1.57, although the global yaws
// have just become 3.0.
TEST(ControlSpin, TypeOutsideTheTableKeepsTheYawOfThePreviousGoal) {
  SpinNode spin(std::string(kBothResults) + " type=\"{spin_type}\"");
  spin.blackboard()->set<std::string>("spin_type", "end_target_yaw");
  EXPECT_EQ(spin.run(), Status::SUCCESS);

  // Case differs from end_target_yaw, so the type is outside the table.
  spin.blackboard()->set<std::string>("spin_type", "END_TARGET_YAW");
  spin.setGlobalResult(globalResult(3.0f, 3.0f));
  EXPECT_EQ(spin.runAgain(), Status::SUCCESS);
  ASSERT_EQ(spin.server().goals().size(), 2u);
  EXPECT_THAT(spin.lastGoal().target_yaw, FloatEq(1.57f));
}

// The re-sent goal is the one rebuilt on the tick that consumed the flag.
TEST(ControlSpin, PathUpdatedIsClearedAndTheFreshGoalSentAgainWhileSpinning) {
  // The first tick sends a goal that the server holds. The second tick finds path_updated true,
  // clears it, and sends a new goal built from the new end yaw of -1.0.
  SpinNode spin(std::string(kBothResults) + " type=\"end_target_yaw\"");
  spin.server().set_default(Script::hold());
  ASSERT_EQ(spin.tick(), Status::RUNNING);

  spin.setGlobalResult(globalResult(0.0f, -1.0f));
  spin.blackboard()->set<bool>("path_updated", true);
  EXPECT_EQ(spin.tick(), Status::RUNNING);
  EXPECT_FALSE(spin.blackboard()->get<bool>("path_updated"));
  ASSERT_EQ(spin.server().goals().size(), 2u);
  EXPECT_THAT(spin.lastGoal().target_yaw, FloatEq(-1.0f));
}

// A flag already true on the first tick is cleared by that tick's own goal. After two ticks only
// one goal exists.
TEST(ControlSpin, PathUpdatedOnTheFirstTickIsConsumedWithoutASecondGoal) {
  SpinNode spin(std::string(kBothResults) + " type=\"end_target_yaw\"");
  spin.server().set_default(Script::hold());
  spin.blackboard()->set<bool>("path_updated", true);
  ASSERT_EQ(spin.tick(), Status::RUNNING);
  EXPECT_FALSE(spin.blackboard()->get<bool>("path_updated"));
  EXPECT_EQ(spin.tick(), Status::RUNNING);
  EXPECT_EQ(spin.server().goals().size(), 1u);
}

TEST(ControlSpin, MissingPathUpdatedFailsTheTickNamingTheKeyAndSendsNothing) {
  // A plain ServedNode with nothing on the blackboard, so path_updated is missing.
  velmora::testing::ServedNode<Controller> spin("plugin_control_spin", "spin_controller");
  spin.build("<ControlSpin type=\"end_target_yaw\"/>");
  try {
    spin.tick();
    ADD_FAILURE() << "the tick went through";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Blackboard::get() error. Missing key [path_updated]");
  }
  EXPECT_TRUE(spin.server().goals().empty());
}

struct OutcomeCase {
  const char* name;
  Script script;
  Status status;
  const char* level;
  const char* line;
};

// A canceled spin returns SUCCESS, like an aborted one returns FAILURE, and each path logs its own
// hook at its own level.
TEST(ControlSpin, EachOutcomeLogsItsHookAndGivesItsStatus) {
  const std::vector<OutcomeCase> cases = {
      {"succeeded", Script::succeed(), Status::SUCCESS, "DEBUG", "ControlSpinAction::on_success"},
      {"aborted", Script::abort(), Status::FAILURE, "INFO", "ControlSpinAction::on_aborted"},
      {"canceled", Script::cancel(), Status::SUCCESS, "INFO", "ControlSpinAction::on_cancelled"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SpinNode spin("type=\"end_target_yaw\"");
    // This case's script answers the node's goal.
    spin.server().push(test.script);
    std::vector<std::string> lines;
    EXPECT_EQ(spin.runCapturing(lines), test.status);
    EXPECT_THAT(lines, Contains(LogLine(test.level, test.line)));
  }
}

// exec_timeout counts whole seconds: the run takes at least one second, ends FAILURE, and a cancel
// reaches the server.
TEST(ControlSpin, ExecTimeoutInSecondsCancelsASpinThatRunsTooLong) {
  SpinNode spin("type=\"end_target_yaw\" exec_timeout=\"1\"");
  spin.server().set_default(Script::hold());
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> lines;
  EXPECT_EQ(spin.runCapturing(lines), Status::FAILURE);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
  // Waits up to one second for the first cancel request to be counted.
  EXPECT_TRUE(spin.server().wait_for_cancel_requests(1, 1s));
  EXPECT_THAT(lines, Contains(LogLine("INFO", "ControlSpinAction::on_aborted")));
}

// Whatever the controller sends for a spin that the execution limit gave up on, the node reports
// the abort once and no later tick turns that goal's result into a status.
TEST(ControlSpinTimeOut, AbortsOnceWhateverTheCancelBrings) {
  velmora::testing::TimedOutGoals<Controller> node("plugin_control_spin", "spin_controller");
  node.blackboard()->set<bool>("path_updated", false);
  node.blackboard()->set("global_result", globalResult(0.5f, 1.57f));
  node.blackboard()->set("local_result", localResult(-0.75f, 2.25f));
  node.build("<ControlSpin type=\"end_target_yaw\" " + std::string(kBothResults) +
             " exec_timeout=\"1\"/>");
  // The first goal is aborted with a default result, which leaves the node IDLE for the time-out
  // runs.
  ASSERT_EQ(node.abortFirstGoal(Controller::Result()), Status::FAILURE);
  for (const auto& order : velmora::testing::timeOutCancelOrders()) {
    SCOPED_TRACE(order.name);
    // A default controller result is what a server that aborts instead of canceling sends.
    const auto run = node.runPastTheLimit(order.answer, Controller::Result());
    EXPECT_THAT(
        velmora::testing::hookLines(run.lines, "ControlSpinAction"),
        ::testing::ElementsAre(velmora::testing::LogLine("INFO", "ControlSpinAction::on_aborted")));
  }
}

}  // namespace
