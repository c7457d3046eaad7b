/*
 * Checks the OnceControl node by building it over one Scripted leaf whose statuses follow a
 * comma-separated script, then ticking the root and comparing its status, the leaf trace and node
 * statuses. Parameterised cases run through ScriptedTree::expectSteps, which clears the trace
 * before each tick and can halt the root first, so each expected trace covers one root tick. The
 * single tests cover child reset, halting, child-count errors and an IDLE child.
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

using namespace velmora::testing;

// The node name "once" is the one the child-count error message quotes.
std::string onceTree(const std::string& children) {
  return "<OnceControl name=\"once\">" + children + "</OnceControl>";
}

struct TickCase {
  std::string name;
  std::string child_script;
  std::vector<Step> steps;

  // Lets gtest print a case by its name instead of dumping the struct.
  friend void PrintTo(const TickCase& param, std::ostream* out) { *out << param.name; }
};

class OnceControlTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(OnceControlTicks, RunsTheChildUntilItsFirstSuccess) {
  const TickCase& param = GetParam();
  ScriptedTree tree("plugin_once_control");
  tree.build(onceTree(scripted("child", param.child_script)));
  tree.expectSteps(param.steps);
}

// With RUNNING,SUCCESS,FAILURE the third and fourth ticks return SUCCESS with an empty trace, so
// the leaf isn't ticked; only after the root halt does the leaf run again and give its third
// entry, FAILURE. The last case shows halt reaching a running leaf, whose next tick still takes
// the next script entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnceControlTicks,
    ::testing::Values(TickCase{"SuccessIsKeptWithoutTickingUntilHalt",
                               "RUNNING,SUCCESS,FAILURE",
                               {{kRunning, "child:RUNNING "},
                                {kSuccess, "child:SUCCESS "},
                                {kSuccess, ""},
                                {kSuccess, ""},
                                {kFailure, "child:FAILURE ", std::nullopt, true}}},
                      TickCase{"FailureTicksTheChildAgainNextTime",
                               "FAILURE,FAILURE,SUCCESS",
                               {{kFailure, "child:FAILURE "},
                                {kFailure, "child:FAILURE "},
                                {kSuccess, "child:SUCCESS "},
                                {kSuccess, ""}}},
                      TickCase{"HaltWhileRunningHaltsTheChild",
                               "RUNNING,SUCCESS",
                               {{kRunning, "child:RUNNING "},
                                {kSuccess, "child:halt child:SUCCESS ", std::nullopt, true}}}),
    CaseName());

// Preorder index 0 is the OnceControl and 1 its child: a failed child is left IDLE, while a
// succeeded one keeps SUCCESS until the root is halted.
TEST(OnceControl, ChildIsResetOnFailureAndKeepsItsSuccessUntilHalt) {
  ScriptedTree tree("plugin_once_control");
  tree.build(onceTree(scripted("child", "FAILURE,SUCCESS")));
  ASSERT_EQ(tree.tick(), kFailure);
  EXPECT_EQ(tree.node(1).status(), kIdle);
  ASSERT_EQ(tree.tick(), kSuccess);
  EXPECT_EQ(tree.node(1).status(), kSuccess);
  tree.node(0).halt();
  EXPECT_EQ(tree.node(1).status(), kIdle);
}

TEST(OnceControl, HaltWhileRunningLeavesTheNodeIdle) {
  ScriptedTree tree("plugin_once_control");
  tree.build(onceTree(scripted("child", "RUNNING")));
  ASSERT_EQ(tree.tick(), kRunning);
  tree.node(0).halt();
  EXPECT_EQ(tree.node(0).status(), kIdle);
  EXPECT_EQ(tree.node(1).status(), kIdle);
}

// An empty string gives zero children and two leaves give two; build accepts both, the tick
// refuses them, and the empty trace shows no child ran first.
TEST(OnceControl, WrongNumberOfChildrenThrows) {
  for (const std::string& children :
       {std::string(), scripted("a", "SUCCESS") + scripted("b", "SUCCESS")}) {
    SCOPED_TRACE(children);
    ScriptedTree tree("plugin_once_control");
    tree.build(onceTree(children));
    EXPECT_THAT([&] { tree.tick(); },
                ::testing::ThrowsMessage<BT::BehaviorTreeException>(
                    ::testing::StrEq("OnceControl Node 'once' must only have 1 children.")));
    EXPECT_EQ(tree.trace(), "");
  }
}

// The IDLE entry makes the leaf return IDLE; runtimeErrorOf catches the error inside the capture
// so only the node's own log line is collected.
TEST(OnceControl, IdleChildLogsAnErrorAndThrowsNamingTheChild) {
  ScriptedTree tree("plugin_once_control");
  tree.build(onceTree(scripted("child", "IDLE")));
  std::string error;
  const std::vector<std::string> lines =
      velmora::test::captureStdoutLines([&] { error = runtimeErrorOf(tree); });
  EXPECT_EQ(error, "Invalid node status. OnceControl status IDLEfrom child child");
  expectLogLines(lines, {"[ERROR] OnceControl failed"});
}

}  // namespace
