/*
 * Checks the DependentNode loaded from plugin_dependent: it ticks its first child, the
 * prerequisite, and ticks its second, dependent child only after the prerequisite has succeeded.
 * While the dependent child runs, the prerequisite is not ticked again; a failure of either child
 * fails the node and the next tick restarts from the prerequisite. Each tree has two scripted
 * children whose comma-separated scripts give their status tick by tick, and the expected traces
 * list each tick's child ticks as "name:STATUS" and halts as "name:halt". Further tests cover the
 * reset of both children, halting, the two-child rule and a child that reports IDLE.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/exceptions.h"
#include "log_capture.hpp"
#include "scripted_tree.hpp"

namespace {

using namespace velmora::testing;

// The children are named "pre" and "dep", and these names appear in traces and error texts.
std::string dependentTree(const std::string& prerequisite_script,
                          const std::string& dependent_script) {
  return "<DependentNode name=\"depends\">" + scripted("pre", prerequisite_script) +
         scripted("dep", dependent_script) + "</DependentNode>";
}

// steps holds one expected result and trace per tick, in tick order.
struct TickCase {
  std::string name;
  std::string prerequisite_script;
  std::string dependent_script;
  std::vector<Step> steps;

  // Makes gtest print a case by its name instead of by its fields.
  friend void PrintTo(const TickCase& param, std::ostream* out) { *out << param.name; }
};

class DependentNodeTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(DependentNodeTicks, TicksTheDependentChildOnlyAfterThePrerequisite) {
  const TickCase& param = GetParam();
  ScriptedTree tree("plugin_dependent");
  tree.build(dependentTree(param.prerequisite_script, param.dependent_script));
  tree.expectSteps(param.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DependentNodeTicks,
    ::testing::Values(TickCase{"SucceededPrerequisiteIsSkippedWhileTheDependentRuns",
                               "SUCCESS",
                               "RUNNING,RUNNING,SUCCESS",
                               {{kRunning, "pre:SUCCESS dep:RUNNING "},
                                {kRunning, "dep:RUNNING "},
                                {kSuccess, "dep:SUCCESS "},
                                {kSuccess, "pre:SUCCESS dep:SUCCESS "}}},
                      TickCase{"RunningPrerequisiteHoldsTheDependentBack",
                               "RUNNING,RUNNING,SUCCESS",
                               "SUCCESS",
                               {{kRunning, "pre:RUNNING "},
                                {kRunning, "pre:RUNNING "},
                                {kSuccess, "pre:SUCCESS dep:SUCCESS "}}},
                      TickCase{
                          "PrerequisiteFailureFailsAndIsRetriedNextTick",
                          "FAILURE,SUCCESS",
                          "SUCCESS",
                          {{kFailure, "pre:FAILURE "}, {kSuccess, "pre:SUCCESS dep:SUCCESS "}}},
                      TickCase{"DependentFailureRestartsFromThePrerequisite",
                               "SUCCESS",
                               "RUNNING,FAILURE,SUCCESS",
                               {{kRunning, "pre:SUCCESS dep:RUNNING "},
                                {kFailure, "dep:FAILURE "},
                                {kSuccess, "pre:SUCCESS dep:SUCCESS "}}},
                      // After the halt a running prerequisite holds the dependent child back again.
                      TickCase{"HaltRestartsFromThePrerequisite",
                               "SUCCESS,RUNNING",
                               "RUNNING",
                               {{kRunning, "pre:SUCCESS dep:RUNNING "},
                                {kRunning, "dep:halt pre:RUNNING ", std::nullopt, true}}}),
    CaseName());

TEST(DependentNode, FinishingResetsBothChildren) {
  // Whether the dependent child fails or succeeds, the finished node leaves both children IDLE;
  // index 1 is the prerequisite and index 2 the dependent child.
  for (const char* dependent_script : {"FAILURE", "SUCCESS"}) {
    SCOPED_TRACE(dependent_script);
    ScriptedTree tree("plugin_dependent");
    tree.build(dependentTree("SUCCESS", dependent_script));
    tree.tick();
    EXPECT_EQ(tree.node(1).status(), kIdle);
    EXPECT_EQ(tree.node(2).status(), kIdle);
  }
}

TEST(DependentNode, HaltLeavesTheNodeAndItsChildrenIdle) {
  ScriptedTree tree("plugin_dependent");
  tree.build(dependentTree("SUCCESS", "RUNNING"));
  ASSERT_EQ(tree.tick(), kRunning);
  // Index 0 is the DependentNode itself, halted while its dependent child is RUNNING.
  tree.node(0).halt();
  for (std::size_t index = 0; index < 3; ++index) {
    EXPECT_EQ(tree.node(index).status(), kIdle) << "node " << index;
  }
}

// Once the dependent child has started, a prerequisite that runs again (here after an outside
// halt of the prerequisite alone) does not stop the dependent child from being ticked.
TEST(DependentNode, PrerequisiteRunningAgainStillTicksTheStartedDependent) {
  ScriptedTree tree("plugin_dependent");
  tree.build(dependentTree("SUCCESS,RUNNING", "RUNNING,SUCCESS"));
  ASSERT_EQ(tree.tick(), kRunning);
  // Halts only the prerequisite, leaving the dependent child started.
  tree.node(1).halt();
  EXPECT_EQ(tree.tick(), kSuccess);
  // The second tick runs the prerequisite (RUNNING), still ticks the started dependent child,
  // which succeeds, and then halts the prerequisite, which is still RUNNING, when the finished
  // node resets its children.
  EXPECT_EQ(tree.trace(), "pre:RUNNING dep:SUCCESS pre:halt ");
}

TEST(DependentNode, ThreeChildrenThrowWithTheInstanceNameBeforeTickingAny) {
  ScriptedTree tree("plugin_dependent");
  tree.build("<DependentNode name=\"depends\">" + scripted("a", "SUCCESS") +
             scripted("b", "SUCCESS") + scripted("c", "SUCCESS") + "</DependentNode>");
  // The exact message, including the instance name "depends", is matched.
  EXPECT_THAT([&] { tree.tick(); },
              ::testing::ThrowsMessage<BT::BehaviorTreeException>(
                  ::testing::StrEq("DependentNode 'depends' must have exactly 2 children.")));
  // An empty trace shows that no child was ticked before the throw.
  EXPECT_EQ(tree.trace(), "");
}

// child_name is the child whose IDLE status the error must name.
struct IdleChildCase {
  std::string name;
  std::string prerequisite_script;
  std::string dependent_script;
  std::string child_name;

  friend void PrintTo(const IdleChildCase& param, std::ostream* out) { *out << param.name; }
};

class DependentNodeIdleChild : public ::testing::TestWithParam<IdleChildCase> {};

TEST_P(DependentNodeIdleChild, LogsAnErrorAndThrowsNamingTheChild) {
  const IdleChildCase& param = GetParam();
  ScriptedTree tree("plugin_dependent");
  tree.build(dependentTree(param.prerequisite_script, param.dependent_script));
  std::string error;
  const std::vector<std::string> lines =
      velmora::test::captureStdoutLines([&] { error = runtimeErrorOf(tree); });
  // Matched verbatim, so any change in the message text or its spacing fails the test.
  EXPECT_EQ(error, "Invalid node status. Received status IDLEfrom child " + param.child_name);
  expectLogLines(lines, {"[ERROR] DependentNode failed"});
}

INSTANTIATE_TEST_SUITE_P(Cases, DependentNodeIdleChild,
                         ::testing::Values(IdleChildCase{"Prerequisite", "IDLE", "SUCCESS", "pre"},
                                           IdleChildCase{"Dependent", "SUCCESS", "IDLE", "dep"}),
                         CaseName());

}  // namespace
