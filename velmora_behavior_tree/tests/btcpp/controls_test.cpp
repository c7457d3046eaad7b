// Tick and halt outcomes of the built-in controls and decorators.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bundled_layers.hpp"
#include "scripted_leaf.h"
#ifdef VELMORA_BUNDLED_BTCPP
#include "behaviortree_cpp_v3/utils/timer_queue.h"
#endif

namespace {

using BT::NodeStatus;
// One-letter aliases keep the case table below compact.
constexpr NodeStatus S = NodeStatus::SUCCESS;
constexpr NodeStatus F = NodeStatus::FAILURE;
constexpr NodeStatus R = NodeStatus::RUNNING;

// Each case builds the tree from XML and gives each named leaf its results in order. It then ticks
// the root once per entry of results and checks the listed leaves' counts. As the first case shows
// with a, a leaf without a script succeeds.
struct TickCase {
  const char* what;
  const char* tree;
  std::map<std::string, std::vector<NodeStatus>> scripts;
  // Root result of each tick, in order.
  std::vector<NodeStatus> results;
  // Leaf name -> {ticks, halts} after the last tick.
  std::map<std::string, std::pair<int, int>> counts;
};

// gtest calls this to print a case, so a failure shows its what text instead of the struct's raw
// bytes.
void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.what;
}

class BuiltinTickTable : public testing::TestWithParam<TickCase> {};

TEST_P(BuiltinTickTable, GivesTheExpectedResultsAndCounts) {
  const TickCase& c = GetParam();
  btcpp_test::ScriptedTreeFixture fixture;
  for (const auto& [leaf, results] : c.scripts) {
    fixture.scripts[leaf].results.assign(results.begin(), results.end());
  }
  BT::Tree tree = fixture.build(c.tree);
  // Ticks run in order and each root result is compared. Counts are checked only after the last
  // tick, so they add up over every tick.
  for (size_t tick = 0; tick < c.results.size(); ++tick) {
    EXPECT_EQ(tree.tickRoot(), c.results[tick]) << "tick " << tick;
  }
  for (const auto& [leaf, counts] : c.counts) {
    EXPECT_EQ(fixture.scripts[leaf].ticks, counts.first) << leaf << " ticks";
    EXPECT_EQ(fixture.scripts[leaf].halts, counts.second) << leaf << " halts";
  }
}

// A plain Sequence restarts at its first child after a failure, so a runs twice; SequenceStar
// resumes at the failed child, so a runs once. In the Parallel case with threshold 2, b succeeds
// on tick one and is not ticked again. a then succeeds on tick two, the threshold is reached, and
// c, still running, is halted. Repeat and Retry loop inside a single tick, and Retry keeps its
// failure count across a RUNNING tick.
const std::vector<TickCase> kTickCases = {
    {"sequence_fails_at_first_failure",
     R"(<Sequence><Leaf name="a"/><Leaf name="b"/><Leaf name="c"/></Sequence>)",
     {{"b", {F}}},
     {F},
     {{"a", {1, 0}}, {"b", {1, 0}}, {"c", {0, 0}}}},
    {"sequence_resumes_at_running_child",
     R"(<Sequence><Leaf name="a"/><Leaf name="b"/></Sequence>)",
     {{"b", {R, S}}},
     {R, S},
     {{"a", {1, 0}}, {"b", {2, 0}}}},
    {"sequence_restarts_after_failure",
     R"(<Sequence><Leaf name="a"/><Leaf name="b"/></Sequence>)",
     {{"b", {F, S}}},
     {F, S},
     {{"a", {2, 0}}, {"b", {2, 0}}}},
    {"sequence_star_retries_failed_child_only",
     R"(<SequenceStar><Leaf name="a"/><Leaf name="b"/></SequenceStar>)",
     {{"b", {F, S}}},
     {F, S},
     {{"a", {1, 0}}, {"b", {2, 0}}}},
    {"fallback_stops_at_first_success",
     R"(<Fallback><Leaf name="a"/><Leaf name="b"/><Leaf name="c"/></Fallback>)",
     {{"a", {F}}},
     {S},
     {{"a", {1, 0}}, {"b", {1, 0}}, {"c", {0, 0}}}},
    {"fallback_fails_when_all_fail",
     R"(<Fallback><Leaf name="a"/><Leaf name="b"/></Fallback>)",
     {{"a", {F}}, {"b", {F}}},
     {F},
     {{"a", {1, 0}}, {"b", {1, 0}}}},
    {"reactive_sequence_rechecks_earlier_children",
     R"(<ReactiveSequence><Leaf name="a"/><Leaf name="b"/></ReactiveSequence>)",
     {{"b", {R, R, S}}},
     {R, R, S},
     {{"a", {3, 0}}, {"b", {3, 0}}}},
    {"reactive_sequence_halts_running_child_on_failure",
     R"(<ReactiveSequence><Leaf name="a"/><Leaf name="b"/></ReactiveSequence>)",
     {{"a", {S, F}}, {"b", {R}}},
     {R, F},
     {{"a", {2, 0}}, {"b", {1, 1}}}},
    {"reactive_fallback_halts_running_child_on_success",
     R"(<ReactiveFallback><Leaf name="a"/><Leaf name="b"/></ReactiveFallback>)",
     {{"a", {F, S}}, {"b", {R}}},
     {R, S},
     {{"a", {2, 0}}, {"b", {1, 1}}}},
    {"parallel_succeeds_at_threshold_without_reticking_finished",
     R"(<Parallel success_threshold="2"><Leaf name="a"/><Leaf name="b"/><Leaf name="c"/></Parallel>)",
     {{"a", {R, S}}, {"b", {S}}, {"c", {R, R}}},
     {R, S},
     {{"a", {2, 0}}, {"b", {1, 0}}, {"c", {1, 1}}}},
    {"parallel_fails_at_failure_threshold",
     R"(<Parallel success_threshold="-1"><Leaf name="a"/><Leaf name="b"/></Parallel>)",
     {{"a", {R}}, {"b", {F}}},
     {F},
     {{"a", {1, 1}}, {"b", {1, 0}}}},
    {"if_then_else_takes_then_branch",
     R"(<IfThenElse><Leaf name="c"/><Leaf name="t"/><Leaf name="e"/></IfThenElse>)",
     {{"t", {R, F}}},
     {R, F},
     {{"c", {1, 0}}, {"t", {2, 0}}, {"e", {0, 0}}}},
    {"if_then_else_takes_else_branch",
     R"(<IfThenElse><Leaf name="c"/><Leaf name="t"/><Leaf name="e"/></IfThenElse>)",
     {{"c", {F}}},
     {S},
     {{"t", {0, 0}}, {"e", {1, 0}}}},
    {"if_then_without_else_fails",
     R"(<IfThenElse><Leaf name="c"/><Leaf name="t"/></IfThenElse>)",
     {{"c", {F}}},
     {F},
     {{"t", {0, 0}}}},
    {"while_do_else_switches_branch_when_condition_flips",
     R"(<WhileDoElse><Leaf name="c"/><Leaf name="do"/><Leaf name="else"/></WhileDoElse>)",
     {{"c", {S, F}}, {"do", {R}}, {"else", {R}}},
     {R, R},
     {{"c", {2, 0}}, {"do", {1, 1}}, {"else", {1, 0}}}},
    {"switch_picks_matching_case",
     R"(<Switch2 variable="B" case_1="A" case_2="B"><Leaf name="a"/><Leaf name="b"/><Leaf name="d"/></Switch2>)",
     {},
     {S},
     {{"a", {0, 0}}, {"b", {1, 0}}, {"d", {0, 0}}}},
    {"switch_falls_back_to_default",
     R"(<Switch2 variable="Z" case_1="A" case_2="B"><Leaf name="a"/><Leaf name="b"/><Leaf name="d"/></Switch2>)",
     {},
     {S},
     {{"d", {1, 0}}}},
    {"inverter_swaps_results",
     R"(<Inverter><Leaf name="a"/></Inverter>)",
     {{"a", {S, F, R}}},
     {F, S, R},
     {{"a", {3, 0}}}},
    {"force_success",
     R"(<ForceSuccess><Leaf name="a"/></ForceSuccess>)",
     {{"a", {F, R}}},
     {S, R},
     {}},
    {"force_failure",
     R"(<ForceFailure><Leaf name="a"/></ForceFailure>)",
     {{"a", {S, R}}},
     {F, R},
     {}},
    {"keep_running_until_failure",
     R"(<KeepRunningUntilFailure><Leaf name="a"/></KeepRunningUntilFailure>)",
     {{"a", {S, S, F}}},
     {R, R, F},
     {{"a", {3, 0}}}},
    {"repeat_loops_within_one_tick",
     R"(<Repeat num_cycles="3"><Leaf name="a"/></Repeat>)",
     {},
     {S},
     {{"a", {3, 0}}}},
    {"repeat_stops_at_failure",
     R"(<Repeat num_cycles="3"><Leaf name="a"/></Repeat>)",
     {{"a", {S, F}}},
     {F},
     {{"a", {2, 0}}}},
    {"repeat_zero_cycles_ticks_nothing",
     R"(<Repeat num_cycles="0"><Leaf name="a"/></Repeat>)",
     {},
     {S},
     {{"a", {0, 0}}}},
    {"repeat_minus_one_repeats_until_failure",
     R"(<Repeat num_cycles="-1"><Leaf name="a"/></Repeat>)",
     {{"a", {S, S, S, S, F}}},
     {F},
     {{"a", {5, 0}}}},
    {"retry_minus_one_retries_until_success",
     R"(<RetryUntilSuccessful num_attempts="-1"><Leaf name="a"/></RetryUntilSuccessful>)",
     {{"a", {F, F, F, F, S}}},
     {S},
     {{"a", {5, 0}}}},
    {"retry_until_success",
     R"(<RetryUntilSuccessful num_attempts="3"><Leaf name="a"/></RetryUntilSuccessful>)",
     {{"a", {F, F, S}}},
     {S},
     {{"a", {3, 0}}}},
    {"retry_gives_up",
     R"(<RetryUntilSuccessful num_attempts="2"><Leaf name="a"/></RetryUntilSuccessful>)",
     {{"a", {F, F, F}}},
     {F},
     {{"a", {2, 0}}}},
    {"retry_keeps_count_across_running",
     R"(<RetryUntilSuccessful num_attempts="2"><Leaf name="a"/></RetryUntilSuccessful>)",
     {{"a", {F, R, F}}},
     {R, F},
     {{"a", {3, 0}}}},
    {"blackboard_check_equal_ticks_child",
     R"(<BlackboardCheckInt value_A="1" value_B="1"><Leaf name="a"/></BlackboardCheckInt>)",
     {{"a", {F}}},
     {F},
     {{"a", {1, 0}}}},
    {"blackboard_check_mismatch_returns_configured_status",
     R"(<BlackboardCheckDouble value_A="1.0" value_B="1.5" return_on_mismatch="SUCCESS"><Leaf name="a"/></BlackboardCheckDouble>)",
     {},
     {S},
     {{"a", {0, 0}}}},
    {"always_success_and_failure",
     R"(<Sequence><AlwaysSuccess/><Inverter><AlwaysFailure/></Inverter></Sequence>)",
     {},
     {S},
     {}},
};

// The name generator uses each case's what as the test name, so every what must be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builtins, BuiltinTickTable, testing::ValuesIn(kTickCases),
                         [](const testing::TestParamInfo<TickCase>& param_info) {
                           return std::string(param_info.param.what);
                         });

class BuiltinErrors : public testing::Test {
 protected:
  btcpp_test::ScriptedTreeFixture fixture;
};

TEST_F(BuiltinErrors, ChildReturningIdleIsALogicError) {
  fixture.scripts["a"].results = {NodeStatus::IDLE};
  BT::Tree tree = fixture.build(R"(<Sequence><Leaf name="a"/></Sequence>)");
  // The try block is used instead of EXPECT_THROW so that the message can be checked as well.
  try {
    tree.tickRoot();
    FAIL() << "no exception";
  } catch (const BT::LogicError& error) {
    EXPECT_STREQ(error.what(), "A child node must never return IDLE");
  }
}

TEST_F(BuiltinErrors, MissingOrImpossibleParameters) {
  struct Case {
    const char* tree;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"(<Repeat><Leaf name="a"/></Repeat>)", "Missing parameter [num_cycles] in RepeatNode"},
      {R"(<RetryUntilSuccessful><Leaf name="a"/></RetryUntilSuccessful>)",
       "Missing parameter [num_attempts] in RetryNode"},
      {R"(<Parallel><Leaf name="a"/></Parallel>)",
       "Missing parameter [success_threshold] in ParallelNode"},
      {R"(<Parallel success_threshold="3"><Leaf name="a"/></Parallel>)",
       "Number of children is less than threshold. Can never succeed."},
      {R"(<Timeout><Leaf name="a"/></Timeout>)", "Missing parameter [msec] in TimeoutNode"},
      {R"(<IfThenElse><Leaf name="a"/></IfThenElse>)",
       "IfThenElseNode must have either 2 or 3 children"},
      {R"(<WhileDoElse><Leaf name="a"/><Leaf name="b"/></WhileDoElse>)",
       "WhileDoElse must have 3 children"},
      {R"(<Switch2 variable="x"><Leaf name="a"/></Switch2>)",
       "Wrong number of children in SwitchNode; must be (num_cases + default)"},
  };
  // Parameters and child counts are checked when a node is first ticked, not at build time. So
  // every build succeeds, and it is tickRoot that throws.
  for (const Case& c : cases) {
    BT::Tree tree = fixture.build(c.tree);
    try {
      tree.tickRoot();
      ADD_FAILURE() << c.tree << ": no exception";
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), c.error) << c.tree;
    }
  }
}

TEST_F(BuiltinErrors, SyncActionMustNotRun) {
  // A simple action is synchronous, so returning RUNNING throws LogicError, and the node is left
  // with status RUNNING.
  fixture.factory.registerSimpleAction("Runs", [](BT::TreeNode&) { return NodeStatus::RUNNING; });
  BT::Tree tree = fixture.build(R"(<Runs/>)");
  EXPECT_THROW(tree.tickRoot(), BT::LogicError);
  EXPECT_EQ(tree.rootNode()->status(), NodeStatus::RUNNING);
}

// halt() of a control or decorator resets the children only.
TEST(BuiltinHalt, ResetsChildrenButNotItself) {
  // Each control gets one leaf that finishes and one that keeps running, so the root is RUNNING
  // after the first tick. halt() idles both children but halts only the running one. On the next
  // tick the control starts from its first child again, so done is ticked twice.
  for (const char* shape :
       {R"(<Sequence><Leaf name="done"/><Leaf name="busy"/></Sequence>)",
        R"(<ReactiveSequence><Leaf name="done"/><Leaf name="busy"/></ReactiveSequence>)",
        R"(<Parallel success_threshold="2"><Leaf name="done"/><Leaf name="busy"/></Parallel>)"}) {
    btcpp_test::ScriptedTreeFixture fixture;
    fixture.scripts["busy"].when_script_ends = NodeStatus::RUNNING;
    BT::Tree tree = fixture.build(shape);
    ASSERT_EQ(tree.tickRoot(), NodeStatus::RUNNING) << shape;
    auto& control = dynamic_cast<BT::ControlNode&>(*tree.rootNode());
    control.halt();
    EXPECT_EQ(control.status(), NodeStatus::RUNNING) << shape;
    EXPECT_EQ(control.child(0)->status(), NodeStatus::IDLE) << shape;
    EXPECT_EQ(control.child(1)->status(), NodeStatus::IDLE) << shape;
    EXPECT_EQ(fixture.scripts["busy"].halts, 1) << shape;
    EXPECT_EQ(fixture.scripts["done"].halts, 0) << shape;
    // After a halt the control starts over.
    EXPECT_EQ(tree.tickRoot(), NodeStatus::RUNNING) << shape;
    EXPECT_EQ(fixture.scripts["done"].ticks, 2) << shape;
  }

  // A decorator behaves the same way: Inverter halts its running child and keeps its own RUNNING
  // status.
  btcpp_test::ScriptedTreeFixture fixture;
  fixture.scripts["a"].when_script_ends = NodeStatus::RUNNING;
  BT::Tree tree = fixture.build(R"(<Inverter><Leaf name="a"/></Inverter>)");
  ASSERT_EQ(tree.tickRoot(), NodeStatus::RUNNING);
  tree.rootNode()->halt();
  EXPECT_EQ(tree.rootNode()->status(), NodeStatus::RUNNING);
  EXPECT_EQ(fixture.scripts["a"].halts, 1);
}

// A literal value is written as text. A {key} value copies the source entry along with its type,
// so copy is declared int. A SetBlackboard without output_key builds fine and throws only when
// ticked.
TEST(BuiltinSetBlackboard, WritesTextOrCopiesAnEntry) {
  btcpp_test::ScriptedTreeFixture fixture;
  auto blackboard = BT::Blackboard::create();
  blackboard->set("source", 41);
  BT::Tree tree = fixture.factory.createTreeFromText(R"(
    <root><BehaviorTree><Sequence>
      <SetBlackboard output_key="text" value="hello"/>
      <SetBlackboard output_key="copy" value="{source}"/>
    </Sequence></BehaviorTree></root>)",
                                                     blackboard);
  EXPECT_EQ(tree.tickRoot(), NodeStatus::SUCCESS);
  EXPECT_EQ(blackboard->get<std::string>("text"), "hello");
  EXPECT_EQ(blackboard->get<int>("copy"), 41);
  EXPECT_EQ(*blackboard->portInfo("copy")->type(), typeid(int));

  BT::Tree missing = fixture.factory.createTreeFromText(
      R"(<root><BehaviorTree><SetBlackboard value="1"/></BehaviorTree></root>)");
  try {
    missing.tickRoot();
    FAIL() << "no exception";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "missing port [output_key]");
  }
}

// Timers run on their own thread; bounds are generous for loaded machines.
TEST(BuiltinTimers, TimeoutHaltsTheChildAndFails) {
  btcpp_test::ScriptedTreeFixture fixture;
  fixture.scripts["slow"].when_script_ends = NodeStatus::RUNNING;
  // The leaf never finishes, so only the 30 ms Timeout can end the run. The loop ticks every half
  // second until the result changes or 20 seconds pass; the Timeout must halt the leaf exactly
  // once and fail.
  BT::Tree tree = fixture.build(R"(<Timeout msec="30"><Leaf name="slow"/></Timeout>)");
  NodeStatus result = tree.tickRoot();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (result == NodeStatus::RUNNING && std::chrono::steady_clock::now() < give_up) {
    tree.sleep(std::chrono::milliseconds(500));
    result = tree.tickRoot();
  }
  EXPECT_EQ(result, NodeStatus::FAILURE);
  EXPECT_EQ(fixture.scripts["slow"].halts, 1);
}

TEST(BuiltinTimers, DelayWaitsThenTicksTheChild) {
  btcpp_test::ScriptedTreeFixture fixture;
  // Delay returns RUNNING without ticking its child until 30 ms have passed, then ticks it once.
  // The unscripted leaf then succeeds.
  BT::Tree tree = fixture.build(R"(<Delay delay_msec="30"><Leaf name="late"/></Delay>)");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tree.tickRoot(), NodeStatus::RUNNING);
  EXPECT_EQ(fixture.scripts["late"].ticks, 0);
  NodeStatus result = NodeStatus::RUNNING;
  while (result == NodeStatus::RUNNING &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    tree.sleep(std::chrono::milliseconds(500));
    result = tree.tickRoot();
  }
  EXPECT_EQ(result, NodeStatus::SUCCESS);
  // At least the delay must have passed since the first tick.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(fixture.scripts["late"].ticks, 1);
}

#ifdef VELMORA_BUNDLED_BTCPP
// The bundled timer queue behind Timeout and Delay (the real library's is a class template
// with another interface). Each timer added here is due before the ones already waiting, so
// the worker waits for it next, while the queue's storage keeps growing under it: the worker
// must not keep reading a deadline from storage that has moved (the sanitizer suite reports
// such a read). Every timer still runs its handler exactly once.
TEST(BuiltinTimers, TimersAddedWhileTheWorkerWaitsEachRunOnce) {
  // Every timer is due roughly a minute out, so none can fire during the test. All of them are
  // still waiting when cancelAll runs.
  constexpr int kTimers = 64;
  std::atomic<int> fired{0};
  std::atomic<int> aborted{0};
  {
    BT::TimerQueue queue;
    for (int i = 0; i < kTimers; ++i) {
      queue.add(std::chrono::milliseconds(60000 - i),
                [&](bool was_aborted) { ++(was_aborted ? aborted : fired); });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // By the time the queue's scope ends, each handler must have run once with was_aborted true.
    // So all 64 are counted as aborted and none as fired.
    queue.cancelAll();
  }
  EXPECT_EQ(aborted.load(), kTimers);
  EXPECT_EQ(fired.load(), 0);
}
#endif

}  // namespace
