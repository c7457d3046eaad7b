// The run loop's exits, the order of its steps within a cycle, pause, exceptions and the
// 20 ms grid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "run_loop_fixture.hpp"

namespace velmora::testing {
namespace {

using behavior_tree::BtStatus;
using std::chrono::milliseconds;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr milliseconds kPeriod{20};

// A tree of one leaf under a sequence that shows its halts: root halts appear in the trace.
std::string treeWithLeaf(const std::string& script) {
  return "<TracedSequence name=\"root\"><ScriptedAction name=\"leaf\" script=\"" + script +
         "\"/></TracedSequence>";
}

const std::vector<std::string> kCycle = {"cancel", "callback", "tick:leaf"};
// haltAllActions with the leaf RUNNING: the root halts it, then the visitor halts all.
const std::vector<std::string> kHaltRunningLeaf = {"halt:root", "halt:leaf", "halt:root",
                                                   "halt:leaf"};
const std::vector<std::string> kHaltIdleLeaf = {"halt:root", "halt:root", "halt:leaf"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

std::vector<std::string> repeat(const std::vector<std::string>& part, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// One scenario of run(): what the tree and the navigator do, cycle by cycle (cycles count
// from 1), and what run() must answer.
struct RunCase {
  explicit RunCase(std::string case_name) : name(std::move(case_name)) {}

  std::string name;
  std::string script = "RUNNING";
  bool start_paused = false;
  int resume_at = 0;  // cycle whose callback clears the pause flag
  int stop_at = 0;    // first cycle that finds the stop flag set
  int cancel_at = 0;  // cycle whose cancel check answers true
  int state_at = 0;   // cycle whose callback answers `state`
  TaskState state = TASK_RUNNING;
  BtStatus expected = behavior_tree::COMPLETED;
  std::vector<std::string> logs;
  std::vector<std::string> trace;
  int sleeps = 0;  // full 20 ms sleeps run() must have taken before returning
};

std::ostream& operator<<(std::ostream& os, const RunCase& run_case) {
  return os << run_case.name;
}

class RunExitTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunExitTest, ReturnsLogsAndHaltsAsScripted) {
  const RunCase& c = GetParam();
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build(treeWithLeaf(c.script));
  harness.pauseFlag() = c.start_paused;
  harness.stopFlag() = c.stop_at == 1;

  auto callback = harness.cycleCallback([&](int cycle) {
    if (cycle + 1 == c.stop_at) harness.stopFlag() = true;
    if (cycle == c.resume_at) harness.pauseFlag() = false;
    return cycle == c.state_at ? c.state : TASK_RUNNING;
  });
  auto cancel = harness.cancelCheck([&](int cycle) { return cycle == c.cancel_at; });

  const RunOutcome outcome = harness.run(&tree, callback, cancel);

  EXPECT_EQ(outcome.status, c.expected);
  EXPECT_THAT(outcome.logs, ElementsAreArray(c.logs));
  EXPECT_THAT(harness.trace(), ElementsAreArray(c.trace));
  EXPECT_GE(outcome.elapsed, c.sleeps * kPeriod - milliseconds(1));
}

RunCase finishes(std::string name, std::string script, BtStatus expected, std::string log,
                 int cycles) {
  RunCase c{std::move(name)};
  c.script = std::move(script);
  c.expected = expected;
  c.logs = {std::move(log)};
  c.trace = repeat(kCycle, cycles);
  c.sleeps = cycles;  // the finishing cycle still sleeps before run() returns
  return c;
}

std::vector<RunCase> exitCases() {
  std::vector<RunCase> cases;
  cases.push_back(finishes("RootSucceeds", "RUNNING;SUCCESS", behavior_tree::COMPLETED,
                           "INFO Result is SUCCESS", 2));
  cases.push_back(
      finishes("RootFails", "FAILURE", behavior_tree::RUN_FAILED, "INFO Result is FAILURE", 1));
  {
    // Stopped before the first cycle: nothing is asked or ticked, but every node is halted.
    RunCase c{"StopBeforeFirstCycle"};
    c.stop_at = 1;
    c.trace = kHaltIdleLeaf;
    cases.push_back(c);
  }
  {
    // The stop flag is read before the cancel check, which is then not called.
    RunCase c{"StopWhileRunning"};
    c.stop_at = 3;
    c.trace = concat({repeat(kCycle, 2), kHaltRunningLeaf});
    c.sleeps = 2;
    cases.push_back(c);
  }
  {
    // Cancelled: halted before the log line, and the callback is not called.
    RunCase c{"CancelWhileRunning"};
    c.cancel_at = 2;
    c.expected = behavior_tree::CANCELED;
    c.logs = {"INFO [BehaviorTreeEngine::run] BtStatus::CANCELED"};
    c.trace = concat({kCycle, {"cancel"}, kHaltRunningLeaf});
    c.sleeps = 1;
    cases.push_back(c);
  }
  {
    // Suspended: nothing halted, the leaf is left as it was.
    RunCase c{"Suspend"};
    c.state_at = 2;
    c.state = TASK_SUSPEND;
    c.logs = {"WARN TaskState::TASK_SUSPEND"};
    c.trace = concat({kCycle, {"cancel", "callback"}});
    c.sleeps = 1;
    cases.push_back(c);
  }
  {
    RunCase c{"TaskFailed"};
    c.state_at = 3;
    c.state = TASK_FAILED;
    c.expected = behavior_tree::RUN_FAILED;
    c.logs = {"ERROR TaskState::TASK_FAILED"};
    c.trace = concat({repeat(kCycle, 2), {"cancel", "callback"}});
    c.sleeps = 2;
    cases.push_back(c);
  }
  {
    // Task states other than suspend and failed let the loop go on.
    RunCase c = finishes("OtherTaskStatesGoOn", "RUNNING;SUCCESS", behavior_tree::COMPLETED,
                         "INFO Result is SUCCESS", 2);
    c.state_at = 1;
    c.state = static_cast<TaskState>(42);
    cases.push_back(c);
  }
  {
    // Paused: stop flag, cancel check and callback are served every cycle, nothing is ticked;
    // the pause flag is read after the callback, so clearing it there ticks the same cycle.
    RunCase c{"PauseThenResume"};
    c.script = "SUCCESS";
    c.start_paused = true;
    c.resume_at = 4;
    c.logs = {"INFO Result is SUCCESS"};
    c.trace = concat({repeat({"cancel", "callback"}, 4), {"tick:leaf"}});
    c.sleeps = 4;
    cases.push_back(c);
  }
  {
    RunCase c{"PausedTreeIsStillCancelled"};
    c.start_paused = true;
    c.cancel_at = 3;
    c.expected = behavior_tree::CANCELED;
    c.logs = {"INFO [BehaviorTreeEngine::run] BtStatus::CANCELED"};
    c.trace = concat({repeat({"cancel", "callback"}, 2), {"cancel"}, kHaltIdleLeaf});
    c.sleeps = 2;
    cases.push_back(c);
  }
  {
    RunCase c{"PausedTreeIsStillStopped"};
    c.start_paused = true;
    c.stop_at = 3;
    c.trace = concat({repeat({"cancel", "callback"}, 2), kHaltIdleLeaf});
    c.sleeps = 2;
    cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Exits, RunExitTest, ::testing::ValuesIn(exitCases()),
                         [](const auto& case_info) { return case_info.param.name; });

TEST(RunLoopTest, TaskFailedLeavesTheRunningNodeRunning) {
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build(treeWithLeaf("RUNNING"));
  const auto outcome = harness.run(&tree, harness.cycleCallback([](int cycle) {
    return cycle == 2 ? TASK_FAILED : TASK_RUNNING;
  }),
                                   harness.cancelCheck());
  EXPECT_EQ(outcome.status, behavior_tree::RUN_FAILED);
  EXPECT_EQ(tree.nodes.at(1)->status(), BT::NodeStatus::RUNNING);
  EXPECT_EQ(tree.rootNode()->status(), BT::NodeStatus::RUNNING);
}

TEST(RunLoopTest, FinishedRootIsResetToIdle) {
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build(treeWithLeaf("SUCCESS"));
  harness.run(&tree, harness.cycleCallback(), harness.cancelCheck());
  EXPECT_EQ(tree.rootNode()->status(), BT::NodeStatus::IDLE);
}

// Whatever loop duration the caller passes, cycles stay 20 ms apart: ten cycles cannot
// finish sooner than 180 ms, nor take anywhere near ten times 500 ms.
class LoopDurationTest : public ::testing::TestWithParam<int> {};

TEST_P(LoopDurationTest, IsIgnored) {
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build(treeWithLeaf("RUNNING"));
  const auto outcome = harness.run(&tree, harness.cycleCallback([](int cycle) {
    return cycle == 11 ? TASK_SUSPEND : TASK_RUNNING;
  }),
                                   harness.cancelCheck(), milliseconds(GetParam()));
  EXPECT_EQ(outcome.status, behavior_tree::COMPLETED);
  EXPECT_GE(outcome.elapsed, milliseconds(180));
  EXPECT_LT(outcome.elapsed, milliseconds(2500));
}

INSTANTIATE_TEST_SUITE_P(Durations, LoopDurationTest, ::testing::Values(5, 500));

// Exceptions leave run() as thrown, with the tree as it stood (nothing halted).
struct ThrowCase {
  std::string name;
  std::string script;
  bool cancel_throws;
  bool callback_throws;
  bool empty_cancel_check;
  bool empty_callback;
  std::string message;
  std::vector<std::string> trace;
};

std::ostream& operator<<(std::ostream& os, const ThrowCase& c) {
  return os << c.name;
}

class RunThrowTest : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(RunThrowTest, PropagatesUnchanged) {
  const ThrowCase& c = GetParam();
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build(treeWithLeaf(c.script));
  std::function<bool()> cancel = harness.cancelCheck([&](int) -> bool {
    if (c.cancel_throws) throw std::runtime_error("cancel check failed");
    return false;
  });
  std::function<TaskState(bool&)> callback = harness.cycleCallback([&](int) -> TaskState {
    if (c.callback_throws) throw std::runtime_error("callback failed");
    return TASK_RUNNING;
  });
  if (c.empty_cancel_check) cancel = nullptr;
  if (c.empty_callback) callback = nullptr;

  std::string message;
  try {
    harness.run(&tree, callback, cancel);
    ADD_FAILURE() << "run() returned";
  } catch (const std::exception& error) {
    message = error.what();
  }
  EXPECT_EQ(message, c.message);
  EXPECT_THAT(harness.trace(), ElementsAreArray(c.trace));
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, RunThrowTest,
    ::testing::Values(
        ThrowCase{"FromTick", "RUNNING;THROW", false, false, false, false,
                  "ScriptedAction: scripted failure", repeat(kCycle, 2)},
        ThrowCase{"FromCancelCheck",
                  "RUNNING",
                  true,
                  false,
                  false,
                  false,
                  "cancel check failed",
                  {"cancel"}},
        ThrowCase{"FromCallback",
                  "RUNNING",
                  false,
                  true,
                  false,
                  false,
                  "callback failed",
                  {"cancel", "callback"}},
        ThrowCase{
            "EmptyCancelCheck", "RUNNING", false, false, true, false, "bad_function_call", {}},
        ThrowCase{"EmptyCallback",
                  "RUNNING",
                  false,
                  false,
                  false,
                  true,
                  "bad_function_call",
                  {"cancel"}}),
    [](const auto& case_info) { return case_info.param.name; });

// A tree without nodes has no root: stop and cancel halt nothing, the first tick throws.
TEST(RunLoopTest, EmptyTreeThrowsOnItsFirstTick) {
  RunLoopHarness harness;
  BT::Tree empty;
  try {
    harness.run(&empty, harness.cycleCallback(), harness.cancelCheck());
    ADD_FAILURE() << "run() returned";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Empty Tree");
  }
  EXPECT_THAT(harness.trace(), ElementsAreArray({"cancel", "callback"}));
}

TEST(RunLoopTest, EmptyTreeCanStillBeStoppedOrCancelled) {
  RunLoopHarness harness;
  BT::Tree empty;
  harness.stopFlag() = true;
  EXPECT_EQ(harness.run(&empty, harness.cycleCallback(), harness.cancelCheck()).status,
            behavior_tree::COMPLETED);
  harness.stopFlag() = false;
  const auto cancelled =
      harness.run(&empty, harness.cycleCallback(), harness.cancelCheck([](int) { return true; }));
  EXPECT_EQ(cancelled.status, behavior_tree::CANCELED);
  EXPECT_THAT(cancelled.logs,
              ElementsAreArray({"INFO [BehaviorTreeEngine::run] BtStatus::CANCELED"}));
}

TEST(RunLoopTest, MissingTreeOrFlagIsAClearError) {
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build(treeWithLeaf("SUCCESS"));
  auto& engine = harness.fixture().engine();
  auto flag = std::make_shared<std::atomic<bool>>(false);
  const auto callback = harness.cycleCallback();
  const auto cancel = harness.cancelCheck();
  EXPECT_THROW(engine.run(nullptr, callback, cancel, flag, flag, kPeriod), std::invalid_argument);
  EXPECT_THROW(engine.run(&tree, callback, cancel, nullptr, flag, kPeriod), std::invalid_argument);
  EXPECT_THROW(engine.run(&tree, callback, cancel, flag, nullptr, kPeriod), std::invalid_argument);
  EXPECT_THAT(harness.trace(), IsEmpty());
}

}  // namespace
}  // namespace velmora::testing
