/*
 * Checks RecoveryRunningNode, a two-child node that ticks a task and, when the task fails, a
 * recovery child before trying the task again, within a retry budget taken from the
 * number_of_retries port. Each test builds the node named "recover" over two Scripted leaves
 * through ScriptedTree and compares root statuses with per-tick traces of child ticks and halts. A
 * RUNNING task makes the node read the blackboard entry controller_success, which renews the
 * budget when true. The tests cover budget parsing, renewal, halts, logging and the errors thrown
 * for a bad budget, a wrong child count, a missing entry and an IDLE child.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/exceptions.h"
#include "log_capture.hpp"
#include "scripted_tree.hpp"

namespace {

using BT::NodeStatus;
using namespace velmora::testing;

// budget_attribute is pasted straight into the opening tag, so it must start with a space or be
// empty; the task becomes preorder node 1 and the recovery node 2.
std::string recoveryTree(const std::string& budget_attribute, const std::string& task_script,
                         const std::string& recovery_script) {
  return "<RecoveryRunningNode name=\"recover\"" + budget_attribute + ">" +
         scripted("task", task_script) + scripted("recovery", recovery_script) +
         "</RecoveryRunningNode>";
}

struct BudgetCase {
  std::string name;
  std::string budget_attribute;  // e.g. ` number_of_retries="2"`; empty: the port default
  std::string task_script;
  std::string recovery_script;
  // When set, controller_success is written false before the build, so a RUNNING task can read it
  // without throwing and without renewing the budget.
  bool seed_controller_success;
  std::vector<Step> steps;

  friend void PrintTo(const BudgetCase& param, std::ostream* out) { *out << param.name; }
};

class RecoveryRunningBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(RecoveryRunningBudget, TicksChildrenAndEndsAsTheBudgetAllows) {
  const BudgetCase& param = GetParam();
  ScriptedTree tree("plugin_recovery_running");
  if (param.seed_controller_success) {
    tree.fixture().blackboard()->set("controller_success", false);
  }
  tree.build(recoveryTree(param.budget_attribute, param.task_script, param.recovery_script));
  tree.expectSteps(param.steps);
}

// One retry as it appears in a trace: the task fails and the recovery succeeds.
const std::string kRetryOnce = "task:FAILURE recovery:SUCCESS ";

// Budget 2 with renewal: tick 1 fails the task, recovers, fails, recovers, then the task returns
// RUNNING with controller_success true, so the count goes back to zero and tick 2 spends two more
// retries before the final FAILURE. With false, tick 2 fails at once on the task's failure. A
// RUNNING recovery is resumed on the next tick without ticking the task first.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryRunningBudget,
    ::testing::Values(BudgetCase{"DefaultBudgetOneRetryThenFailsAndStartsOver",
                                 "",
                                 "FAILURE",
                                 "SUCCESS",
                                 true,
                                 {{kFailure, kRetryOnce + "task:FAILURE "},
                                  {kFailure, kRetryOnce + "task:FAILURE "}}},
                      BudgetCase{"BudgetZeroFailsWithoutRecovery",
                                 " number_of_retries=\"0\"",
                                 "FAILURE",
                                 "SUCCESS",
                                 true,
                                 {{kFailure, "task:FAILURE "}}},
                      BudgetCase{
                          "LiteralBudgetThree",
                          " number_of_retries=\"3\"",
                          "FAILURE",
                          "SUCCESS",
                          true,
                          {{kFailure, kRetryOnce + kRetryOnce + kRetryOnce + "task:FAILURE "}}},
                      BudgetCase{"UnreadableBudgetCountsAsOne",
                                 " number_of_retries=\"many\"",
                                 "FAILURE",
                                 "SUCCESS",
                                 true,
                                 {{kFailure, kRetryOnce + "task:FAILURE "}}},
                      BudgetCase{"ControllerSuccessRenewsTheWholeBudget",
                                 " number_of_retries=\"2\"",
                                 "FAILURE,FAILURE,RUNNING,FAILURE",
                                 "SUCCESS",
                                 true,
                                 {{kRunning, kRetryOnce + kRetryOnce + "task:RUNNING ", true},
                                  {kFailure, kRetryOnce + kRetryOnce + "task:FAILURE "}}},
                      BudgetCase{"RunningTaskWithoutControllerSuccessKeepsTheCount",
                                 " number_of_retries=\"2\"",
                                 "FAILURE,FAILURE,RUNNING,FAILURE",
                                 "SUCCESS",
                                 true,
                                 {{kRunning, kRetryOnce + kRetryOnce + "task:RUNNING ", false},
                                  {kFailure, "task:FAILURE "}}},
                      // No `controller_success` entry at all: a read of it would throw.
                      BudgetCase{"RunningRecoveryIsTickedAgainWithoutReadingControllerSuccess",
                                 "",
                                 "FAILURE",
                                 "RUNNING,RUNNING,SUCCESS",
                                 false,
                                 {{kRunning, "task:FAILURE recovery:RUNNING "},
                                  {kRunning, "recovery:RUNNING "},
                                  {kFailure, "recovery:SUCCESS task:FAILURE "}}},
                      BudgetCase{"RecoveryFailureFailsWhateverBudgetIsLeft",
                                 " number_of_retries=\"3\"",
                                 "FAILURE",
                                 "SUCCESS,FAILURE",
                                 true,
                                 {{kFailure, kRetryOnce + "task:FAILURE recovery:FAILURE "}}},
                      BudgetCase{"TaskSuccessEndsTheRunAndResetsTheCount",
                                 "",
                                 "FAILURE,SUCCESS,FAILURE",
                                 "SUCCESS",
                                 true,
                                 {{kSuccess, kRetryOnce + "task:SUCCESS "},
                                  {kFailure, kRetryOnce + "task:FAILURE "}}},
                      BudgetCase{"HaltResetsTheCountAndRestartsFromTheTask",
                                 "",
                                 "FAILURE,RUNNING,RUNNING,FAILURE",
                                 "SUCCESS",
                                 true,
                                 {{kRunning, kRetryOnce + "task:RUNNING "},
                                  {kRunning, "task:halt task:RUNNING ", std::nullopt, true},
                                  {kFailure, kRetryOnce + "task:FAILURE "}}}),
    CaseName());

// The trace is cleared only by tick(), so the halt's recovery:halt is appended to that tick's
// trace; node 2 is the recovery leaf.
TEST(RecoveryRunningNode, HaltLeavesTheNodeIdle) {
  ScriptedTree tree("plugin_recovery_running");
  tree.build(recoveryTree("", "FAILURE", "RUNNING"));
  ASSERT_EQ(tree.tick(), kRunning);
  tree.node(0).halt();
  EXPECT_EQ(tree.node(0).status(), kIdle);
  EXPECT_EQ(tree.node(2).status(), kIdle);
  EXPECT_EQ(tree.trace(), "task:FAILURE recovery:RUNNING recovery:halt ");
}

// The entry is changed to 0 after the build, yet two retries still run, so the budget is fixed
// when the tree is built.
TEST(RecoveryRunningNode, BudgetBoundToTheBlackboardIsReadOnceWhenTheTreeIsBuilt) {
  ScriptedTree tree("plugin_recovery_running");
  tree.fixture().blackboard()->set("budget", 2);
  tree.build(recoveryTree(" number_of_retries=\"{budget}\"", "FAILURE", "SUCCESS"));
  tree.fixture().blackboard()->set("budget", 0);
  tree.expectSteps({{kFailure, kRetryOnce + kRetryOnce + "task:FAILURE "}});
}

// Read as unsigned, -1 was a budget of 4294967295: one tick retried for minutes.
TEST(RecoveryRunningNode, NegativeBudgetIsRefusedWhenTheTreeIsBuilt) {
  // Each attribute is refused by build itself; for {budget} the message quotes -1, the value of
  // the entry, not the attribute text.
  for (const std::string attribute : {"-1", "-7", "{budget}"}) {
    ScriptedTree tree("plugin_recovery_running");
    tree.fixture().blackboard()->set("budget", -1);
    EXPECT_THAT(
        [&] {
          tree.build(
              recoveryTree(" number_of_retries=\"" + attribute + "\"", "FAILURE", "SUCCESS"));
        },
        ::testing::ThrowsMessage<BT::RuntimeError>(
            ::testing::StrEq("Recovery Node 'recover': number_of_retries must be 0 or more, not " +
                             (attribute == "-7" ? attribute : std::string("-1")) + ".")))
        << attribute;
  }
}

// With budget 40, nothing is logged for counts up to 35; counts 36 to 39 log twice each, and 40
// logs once, after the last task failure, when no recovery follows.
TEST(RecoveryRunningNode, LogsTheCountOnEveryChildTickBeyondThirtyFiveRecoveries) {
  ScriptedTree tree("plugin_recovery_running");
  tree.build(recoveryTree(" number_of_retries=\"40\"", "FAILURE", "SUCCESS"));
  NodeStatus status = kIdle;
  const std::vector<std::string> lines =
      velmora::test::captureStdoutLines([&] { status = tree.tick(); });
  EXPECT_EQ(status, kFailure);
  std::vector<std::string> expected;
  for (int count = 36; count < 40; ++count) {
    const std::string line = "[INFO] retry_count_=" + std::to_string(count);
    expected.insert(expected.end(), {line, line});  // after the task's and the recovery's tick
  }
  expected.push_back("[INFO] retry_count_=40");
  expectLogLines(lines, expected);
}

// The second pass shows the check runs again on every tick and still ticks no child.
TEST(RecoveryRunningNode, ThreeChildrenThrowAtEveryTickBeforeTickingAny) {
  ScriptedTree tree("plugin_recovery_running");
  tree.build("<RecoveryRunningNode name=\"recover\">" + scripted("a", "SUCCESS") +
             scripted("b", "SUCCESS") + scripted("c", "SUCCESS") + "</RecoveryRunningNode>");
  for (int tick = 0; tick < 2; ++tick) {
    EXPECT_THAT([&] { tree.tick(); },
                ::testing::ThrowsMessage<BT::BehaviorTreeException>(
                    ::testing::StrEq("Recovery Node 'recover' must only have 2 children.")));
    EXPECT_EQ(tree.trace(), "");
  }
}

// The tick throws while reading the missing entry after the task returned RUNNING, and the task
// (node 1) is left RUNNING rather than halted.
TEST(RecoveryRunningNode, MissingControllerSuccessThrowsAndLeavesTheTaskRunning) {
  ScriptedTree tree("plugin_recovery_running");
  tree.build(recoveryTree("", "RUNNING", "SUCCESS"));
  EXPECT_THAT([&] { tree.tick(); },
              ::testing::ThrowsMessage<BT::RuntimeError>(
                  ::testing::StrEq("Blackboard::get() error. Missing key [controller_success]")));
  EXPECT_EQ(tree.node(1).status(), kRunning);
}

// Parameter for the IDLE-child suite: the two scripts and the trace expected up to the throw.
struct IdleChildCase {
  std::string name;
  std::string task_script;
  std::string recovery_script;
  std::string trace;

  friend void PrintTo(const IdleChildCase& param, std::ostream* out) { *out << param.name; }
};

class RecoveryRunningIdleChild : public ::testing::TestWithParam<IdleChildCase> {};

// Whichever child returns IDLE, the node throws BT::LogicError and its own status (node 0) stays
// RUNNING.
TEST_P(RecoveryRunningIdleChild, ThrowsLogicErrorAndStaysRunning) {
  const IdleChildCase& param = GetParam();
  ScriptedTree tree("plugin_recovery_running");
  tree.build(recoveryTree("", param.task_script, param.recovery_script));
  EXPECT_THAT([&] { tree.tick(); }, ::testing::ThrowsMessage<BT::LogicError>(
                                        ::testing::StrEq("A child node must never return IDLE")));
  EXPECT_EQ(tree.trace(), param.trace);
  EXPECT_EQ(tree.node(0).status(), kRunning);
}

// In the Recovery case the task fails first, so the recovery is reached and returns IDLE.
INSTANTIATE_TEST_SUITE_P(Cases, RecoveryRunningIdleChild,
                         ::testing::Values(IdleChildCase{"Task", "IDLE", "SUCCESS", "task:IDLE "},
                                           IdleChildCase{"Recovery", "FAILURE", "IDLE",
                                                         "task:FAILURE recovery:IDLE "}),
                         CaseName());

}  // namespace
