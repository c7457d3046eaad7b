// The action-client template, driven through "ActionProbe" (a node whose hooks only record what
// they saw) in trees built by the engine, against simulated servers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "action_test_support.hpp"
#include "log_capture.hpp"
#include "manual_action_server.hpp"
#include "rclcpp_action/rclcpp_action.hpp"
#include "sim_action_server.hpp"
#include "timed_out_goals.hpp"
#include "tree_fixture.hpp"
#include "velmora_nav_protocol/action/controller.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using velmora::test::SimActionServer;
using velmora::testing::CancelAnswer;
using velmora::testing::eventually;
using velmora::testing::LogLine;
using velmora::testing::LogLineMatching;
using velmora::testing::ManualActionServer;
using velmora::testing::TreeFixture;
using Controller = velmora_nav_protocol::action::Controller;
using Script = velmora::test::GoalScript<Controller>;
using Status = BT::NodeStatus;

constexpr char kServer[] = "probe_server";
constexpr int kSucceeded = 4;
constexpr int kCanceled = 5;
constexpr int kAborted = 6;

Controller::Feedback progress(bool is_success) {
  Controller::Feedback feedback;
  feedback.is_success = is_success;
  return feedback;
}

// A probe tree over a fresh client node. The defaults give the server a whole second to answer
// inside one tick, so answers never depend on how busy the machine is.
class ProbeTree {
 public:
  explicit ProbeTree(const std::string& xml = "<ActionProbe/>",
                     std::chrono::milliseconds server_timeout = 2s,
                     std::chrono::milliseconds bt_loop_duration = 1s)
      : fixture_({"plugin_test_action_probe"}, server_timeout, bt_loop_duration) {
    fixture_.blackboard()->set<bool>("path_updated", false);
    fixture_.build(xml);
  }

  TreeFixture& fixture() { return fixture_; }
  Status tick() { return fixture_.tickOnce(); }
  Status tickUntilDone() { return fixture_.tickUntilDone(); }
  BT::TreeNode& node() { return *fixture_.tree().rootNode(); }

  // The finished node keeps its status, as a parent that ticks it again without a halt finds it.
  Status executeUntilDone() { return fixture_.executeRootUntilDone(); }

  std::string feedbacks() { return entry<std::string>("probe_feedbacks", ""); }
  int halts() { return entry<int>("probe_halts", 0); }
  std::string outcome() { return entry<std::string>("probe_outcome", "none"); }
  bool hadResult() { return entry<bool>("probe_had_result", false); }
  int resultCode() { return entry<int>("probe_result_code", -1); }
  void requestResend() { fixture_.blackboard()->set<bool>("path_updated", true); }
  bool resendPending() { return fixture_.blackboard()->get<bool>("path_updated"); }

 private:
  template <typename T>
  T entry(const std::string& key, T fallback) {
    return velmora::testing::entryOr<T>(fixture_.blackboard(), key, fallback);
  }

  TreeFixture fixture_;
};

struct OutcomeCase {
  const char* name;
  Script script;
  Status status;
  const char* hook;
};

TEST(BtActionNodeTemplate, AcceptsInTheFirstTickAndHandsEachResultCodeToItsHook) {
  const std::vector<OutcomeCase> cases = {
      {"succeeded", Script::succeed().after(100ms), Status::SUCCESS, "success"},
      {"aborted", Script::abort().after(100ms), Status::FAILURE, "aborted"},
      {"canceled by the server", Script::cancel().after(100ms), Status::SUCCESS, "cancelled"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SimActionServer<Controller> server(kServer);
    server.push(test.script);
    ProbeTree probe;

    EXPECT_EQ(probe.tick(), Status::RUNNING);
    EXPECT_EQ(probe.feedbacks(), "-") << "the first tick already waits for the result";
    EXPECT_EQ(probe.tickUntilDone(), test.status);
    EXPECT_EQ(probe.outcome(), test.hook);
    EXPECT_TRUE(probe.hadResult());
    EXPECT_EQ(server.goals().size(), 1u);
    EXPECT_EQ(probe.halts(), 0);
  }
}

// The port, bound to an entry, replaces the blackboard default of 5 s: a silent server is given
// up on after 100 ms, waited for in slices of 10 ms.
TEST(BtActionNodeTemplate, SilentServerFailsOnceTheAcknowledgementBudgetIsSpent) {
  SimActionServer<Controller> server(kServer);
  server.push(Script::silent());
  TreeFixture fixture({"plugin_test_action_probe"}, 5s, 10ms);
  fixture.blackboard()->set<bool>("path_updated", false);
  fixture.blackboard()->set<std::chrono::milliseconds>("short_timeout", 100ms);
  fixture.build("<ActionProbe server_timeout=\"{short_timeout}\"/>");

  velmora::test::StdoutCapture capture;
  const auto start = std::chrono::steady_clock::now();
  int running_ticks = 0;
  Status status = fixture.tickOnce();
  while (status == Status::RUNNING && running_ticks < 1000) {
    ++running_ticks;
    status = fixture.tickOnce();
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  const auto lines = capture.stop();

  EXPECT_EQ(status, Status::FAILURE);
  EXPECT_GE(running_ticks, 1) << "one tick waits one slice, not the whole budget";
  EXPECT_LE(running_ticks, 9) << "every tick waits a whole slice";
  EXPECT_GE(waited, 90ms);
  EXPECT_THAT(lines,
              Contains(LogLineMatching(
                  "INFO", "probe_server is_future_goal_handle_complete2 elapsed=[0-9]+ ms")));
  EXPECT_THAT(lines, Contains(LogLine("WARN",
                                      "Timed out while waiting for action server to acknowledge "
                                      "goal request for 1 probe_server")));
}

TEST(BtActionNodeTemplate, TickStartingPastTheBudgetFailsWithoutWaitingAgain) {
  SimActionServer<Controller> server(kServer);
  server.push(Script::silent());
  ProbeTree probe("<ActionProbe/>", 300ms, 250ms);
  ASSERT_EQ(probe.tick(), Status::RUNNING);
  std::this_thread::sleep_for(200ms);

  velmora::test::StdoutCapture capture;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(probe.tick(), Status::FAILURE);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_THAT(capture.stop(), Contains(LogLineMatching("WARN", "Timed out .* for 1 probe_server")));
}

TEST(BtActionNodeTemplate, RejectedGoalFailsAndStaysFailedUntilReset) {
  SimActionServer<Controller> server(kServer);
  server.push(Script::reject());
  ProbeTree probe;

  velmora::test::StdoutCapture capture;
  EXPECT_EQ(probe.node().executeTick(), Status::FAILURE);
  EXPECT_THAT(capture.stop(), Contains(LogLine("ERROR", "Goal was rejected by the action server")));
  // Ticked again without a halt or reset: no goal is in flight, so nothing is sent or waited for.
  EXPECT_EQ(probe.node().executeTick(), Status::FAILURE);
  EXPECT_EQ(server.goals().size(), 1u);
  EXPECT_EQ(probe.feedbacks(), "");
}

// The hand-driven server leaves the cancelled goal CANCELING, so no result of it can arrive.
TEST(BtActionNodeTemplate, ExecutionLimitCancelsTheGoalAndAborts) {
  ManualActionServer<Controller> server(kServer);
  ProbeTree probe("<ActionProbe exec_timeout_ms=\"300\"/>");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(probe.tick(), Status::RUNNING);
  EXPECT_EQ(probe.tickUntilDone(), Status::FAILURE);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  const auto goal = server.goal(0);
  ASSERT_NE(goal, nullptr);
  EXPECT_TRUE(goal->is_canceling());
  EXPECT_EQ(probe.halts(), 1);
  EXPECT_EQ(probe.outcome(), "aborted");
  EXPECT_FALSE(probe.hadResult()) << "no result of this node has arrived";
}

// Runs one goal of the probe to SUCCEEDED, so a result is held when the next goal starts.
void succeedOneGoal(ProbeTree& probe, ManualActionServer<Controller>& server) {
  const size_t index = server.goal_count();
  ASSERT_EQ(probe.tick(), Status::RUNNING);
  const auto goal = server.goal(index);
  ASSERT_NE(goal, nullptr);
  goal->succeed(std::make_shared<Controller::Result>());
  ASSERT_EQ(probe.tickUntilDone(), Status::SUCCESS);
  ASSERT_EQ(probe.resultCode(), kSucceeded);
}

// The time-out gives the goal up: whatever the server sends for it while the cancel is under way,
// on_aborted() reads the result held before that goal, and a tick without a halt evaluates nothing.
TEST(BtActionNodeTemplate, TimeOutKeepsTheEarlierResultWhateverTheCancelBrings) {
  for (const auto& order : velmora::testing::timeOutCancelOrders()) {
    SCOPED_TRACE(order.name);
    ManualActionServer<Controller> server(kServer);
    ProbeTree probe("<ActionProbe exec_timeout_ms=\"300\"/>");
    succeedOneGoal(probe, server);

    server.answer_cancels(order.answer);
    EXPECT_EQ(probe.executeUntilDone(), Status::FAILURE);
    EXPECT_EQ(server.cancel_requests(), 1u);
    EXPECT_EQ(probe.halts(), 1);
    EXPECT_EQ(probe.outcome(), "aborted");
    EXPECT_EQ(probe.resultCode(), kSucceeded);

    EXPECT_EQ(probe.node().executeTick(), Status::FAILURE);
    EXPECT_EQ(probe.outcome(), "aborted") << "no hook runs for the abandoned goal";
    EXPECT_EQ(probe.resultCode(), kSucceeded);
  }
}

struct PlainHaltCase {
  const char* name;
  CancelAnswer answer;
  int result_code_seen_later;
  bool cancel_unanswered;
};

// A parent's halt takes a result that comes before the cancel's answer, as the last result of
// the node; a later time-out's on_aborted() reads it. A cancel left unanswered for the whole
// server_timeout is logged, and the halt still ends the node IDLE.
TEST(BtActionNodeTemplate, HaltTakesAResultThatComesBeforeTheCancelsAnswer) {
  const std::vector<PlainHaltCase> cases = {
      {"ended CANCELED first", CancelAnswer::kAcceptAndEndCanceledFirst, kCanceled, false},
      {"ended ABORTED, cancel refused", CancelAnswer::kAbortAndRefuse, kAborted, false},
      {"cancel's answer alone", CancelAnswer::kAcceptAndKeepRunning, kSucceeded, false},
      {"cancel not answered in time", CancelAnswer::kHold, kSucceeded, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ManualActionServer<Controller> server(kServer);
    ProbeTree probe("<ActionProbe exec_timeout_ms=\"{limit_ms}\"/>", 500ms, 1s);
    succeedOneGoal(probe, server);
    // The goal runs a while first, as one that reaches its time-out does: long enough for the
    // server to have taken the client's request for its result, which it answers when it ends.
    const auto running_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - running_since < 200ms) {
      ASSERT_EQ(probe.tick(), Status::RUNNING);
      std::this_thread::sleep_for(5ms);
    }

    server.answer_cancels(test.answer);
    velmora::test::StdoutCapture capture;
    probe.node().halt();
    const auto lines = capture.stop();
    EXPECT_EQ(probe.node().status(), Status::IDLE);
    EXPECT_EQ(server.cancel_requests(), 1u);
    const auto unanswered = LogLine("ERROR", "Failed to cancel action server for probe_server");
    if (test.cancel_unanswered) {
      EXPECT_THAT(lines, Contains(unanswered));
    } else {
      EXPECT_THAT(lines, ::testing::Not(Contains(unanswered)));
    }

    server.answer_cancels(CancelAnswer::kAcceptAndKeepRunning);
    probe.fixture().blackboard()->set<int>("limit_ms", 300);
    EXPECT_EQ(probe.executeUntilDone(), Status::FAILURE);
    EXPECT_EQ(probe.outcome(), "aborted");
    EXPECT_EQ(probe.resultCode(), test.result_code_seen_later);
  }
}

enum class EarlierGoal { kHalted, kTimedOut, kReplacedByResend };

struct EarlierGoalCase {
  const char* name;
  EarlierGoal earlier;
};

// Ends the earlier goal the way its server would after what the node did to it.
void endEarlierGoal(const std::shared_ptr<rclcpp_action::ServerGoalHandle<Controller>>& goal) {
  if (goal->is_canceling()) {
    goal->canceled(std::make_shared<Controller::Result>());
  } else {
    goal->abort(std::make_shared<Controller::Result>());
  }
}

// Leaves the probe's first goal behind as `earlier` says; returns the server's handle of it.
std::shared_ptr<rclcpp_action::ServerGoalHandle<Controller>> leaveFirstGoalBehind(
    ProbeTree& probe, ManualActionServer<Controller>& server, EarlierGoal earlier) {
  if (earlier == EarlierGoal::kTimedOut) {
    probe.fixture().blackboard()->set<int>("limit_ms", 100);
    EXPECT_EQ(probe.executeUntilDone(), Status::FAILURE);
    probe.fixture().blackboard()->set<int>("limit_ms", 0);
  } else {
    EXPECT_EQ(probe.tick(), Status::RUNNING);
  }
  auto goal = server.goal(0);
  if (earlier == EarlierGoal::kReplacedByResend) {
    probe.requestResend();
  } else {
    probe.node().halt();
  }
  return goal;
}

const char kEarlierResultLine[] =
    "Goal result for probe_server available, but it hasn't received the goal response yet. It's "
    "probably a goal result for the last goal request";

// The next goal's request is held for the tick's whole acceptance slice, so the result of the
// earlier goal is taken in while the answer is awaited.
TEST(BtActionNodeTemplate, ResultOfAnEarlierGoalIsIgnoredWhileTheNewGoalAwaitsAcceptance) {
  for (const EarlierGoalCase& test :
       {EarlierGoalCase{"halted goal", EarlierGoal::kHalted},
        EarlierGoalCase{"goal replaced by a re-send", EarlierGoal::kReplacedByResend}}) {
    SCOPED_TRACE(test.name);
    ManualActionServer<Controller> server(kServer);
    ProbeTree probe("<ActionProbe exec_timeout_ms=\"{limit_ms}\"/>");
    const auto earlier = leaveFirstGoalBehind(probe, server, test.earlier);
    ASSERT_NE(earlier, nullptr);
    endEarlierGoal(earlier);
    // A margin, not an order: the server has taken the client's request for that goal's result
    // (it answers it now that the goal ended) before the held goal request blocks it. The order
    // itself is set by the hold: no acceptance can come before the result.
    velmora::testing::awaitDelivery();

    server.hold_goal_requests();
    velmora::test::StdoutCapture capture;
    EXPECT_EQ(probe.node().executeTick(), Status::RUNNING);
    EXPECT_THAT(capture.stop(), Contains(LogLine("DEBUG", kEarlierResultLine)));
    EXPECT_EQ(probe.outcome(), "none");

    server.release_goal_requests();
    const auto next = server.goal(1);
    ASSERT_NE(next, nullptr);
    next->succeed(std::make_shared<Controller::Result>());
    EXPECT_EQ(probe.executeUntilDone(), Status::SUCCESS);
    EXPECT_EQ(probe.outcome(), "success");
  }
}

// The next goal is answered between two ticks (its request was held through the tick that sent
// it), and then the earlier goal ends: the acceptance and the result are both queued when the
// node spins again, in that order. The client takes the acceptance first, then the result, which
// is not of the goal the node follows now. (Nobody holds the earlier goal's handle any more by
// then, so the client may drop its result before the node sees it.)
TEST(BtActionNodeTemplate, ResultOfAnEarlierGoalQueuedWithTheNextAcceptanceIsIgnored) {
  const std::vector<EarlierGoalCase> cases = {
      {"halted goal", EarlierGoal::kHalted},
      {"timed-out goal", EarlierGoal::kTimedOut},
      {"goal replaced by a re-send", EarlierGoal::kReplacedByResend},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ManualActionServer<Controller> server(kServer);
    ProbeTree probe("<ActionProbe exec_timeout_ms=\"{limit_ms}\"/>", 5s, 100ms);
    const auto earlier = leaveFirstGoalBehind(probe, server, test.earlier);
    ASSERT_NE(earlier, nullptr);
    const auto outcome_before = probe.outcome();

    server.hold_goal_requests();
    ASSERT_EQ(probe.node().executeTick(), Status::RUNNING);
    server.release_goal_requests();
    const auto next = server.goal(1);
    ASSERT_NE(next, nullptr);
    endEarlierGoal(earlier);

    velmora::test::StdoutCapture capture;
    EXPECT_EQ(probe.node().executeTick(), Status::RUNNING);
    EXPECT_EQ(probe.node().executeTick(), Status::RUNNING);
    EXPECT_THAT(capture.stop(), ::testing::Not(Contains(LogLine("DEBUG", kEarlierResultLine))));
    EXPECT_EQ(probe.outcome(), outcome_before) << "no hook ran for the earlier goal's result";

    next->succeed(std::make_shared<Controller::Result>());
    EXPECT_EQ(probe.executeUntilDone(), Status::SUCCESS);
    EXPECT_EQ(probe.outcome(), "success");
    EXPECT_EQ(probe.resultCode(), kSucceeded);
  }
}

TEST(BtActionNodeTemplate, WithoutExecutionLimitAGoalRunsOn) {
  SimActionServer<Controller> server(kServer);
  server.set_default(Script::hold());
  ProbeTree probe("<ActionProbe exec_timeout_ms=\"0\"/>");

  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 400ms) {
    ASSERT_EQ(probe.tick(), Status::RUNNING);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(server.cancel_requests(), 0u);
}

// The re-sent goal restarts the execution clock: 700 ms after the first send, but 350 ms after
// the re-send, a 600 ms limit is not exceeded.
TEST(BtActionNodeTemplate, ResendWhileExecutingSendsTheGoalAgainAndRestartsTheClock) {
  SimActionServer<Controller> server(kServer);
  server.set_default(Script::hold());
  ProbeTree probe("<ActionProbe exec_timeout_ms=\"600\"/>");
  ASSERT_EQ(probe.tick(), Status::RUNNING);
  std::this_thread::sleep_for(350ms);

  probe.requestResend();
  EXPECT_EQ(probe.tick(), Status::RUNNING);
  EXPECT_FALSE(probe.resendPending());
  EXPECT_EQ(server.goals().size(), 2u);

  std::this_thread::sleep_for(350ms);
  EXPECT_EQ(probe.tick(), Status::RUNNING);
  EXPECT_EQ(server.cancel_requests(), 0u);
}

// The re-sent goal gets no answer within the whole budget, which its first slice covers: the
// tick fails and names the re-send.
TEST(BtActionNodeTemplate, ResendThatIsNotAcknowledgedFailsNamingTheResend) {
  ManualActionServer<Controller> server(kServer);
  ProbeTree probe("<ActionProbe/>", 200ms, 1s);
  ASSERT_EQ(probe.tick(), Status::RUNNING);
  ASSERT_NE(server.goal(0), nullptr);

  server.hold_goal_requests();
  probe.requestResend();
  velmora::test::StdoutCapture capture;
  EXPECT_EQ(probe.node().executeTick(), Status::FAILURE);
  const auto lines = capture.stop();
  EXPECT_THAT(lines,
              Contains(LogLineMatching(
                  "INFO", "probe_server is_future_goal_handle_complete2 elapsed=[0-9]+ ms")));
  EXPECT_THAT(lines, Contains(LogLine("WARN",
                                      "Timed out while waiting for action server to acknowledge "
                                      "goal request for 2 probe_server")));
  EXPECT_EQ(probe.outcome(), "none");
}

// Another client asks the server to cancel: the goal is CANCELING, and a re-send waits.
TEST(BtActionNodeTemplate, ResendIsHeldBackWhileTheGoalIsNeitherAcceptedNorExecuting) {
  ManualActionServer<Controller> server(kServer);
  ProbeTree probe;
  ASSERT_EQ(probe.tick(), Status::RUNNING);
  const auto goal = server.goal(0);
  ASSERT_NE(goal, nullptr);

  auto other_client = rclcpp_action::create_client<Controller>(server.node(), kServer);
  ASSERT_TRUE(other_client->wait_for_action_server(5s));
  other_client->async_cancel_all_goals();
  ASSERT_TRUE(eventually([&]() { return goal->is_canceling(); }));
  velmora::testing::awaitDelivery();
  EXPECT_EQ(probe.tick(), Status::RUNNING);  // takes in the CANCELING status

  probe.requestResend();
  EXPECT_EQ(probe.tick(), Status::RUNNING);
  EXPECT_EQ(server.goal_count(), 1u);
}

TEST(BtActionNodeTemplate, FeedbacksBetweenTwoTicksAreSeenOnceAsTheLast) {
  ManualActionServer<Controller> server(kServer);
  ProbeTree probe;
  ASSERT_EQ(probe.tick(), Status::RUNNING);
  const auto goal = server.goal(0);
  ASSERT_NE(goal, nullptr);
  for (bool is_success : {true, true, false}) {
    goal->publish_feedback(std::make_shared<Controller::Feedback>(progress(is_success)));
  }
  velmora::testing::awaitDelivery();
  // Feedback taken in during a tick's spin is handed over on the next tick.
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(probe.tick(), Status::RUNNING);
  }
  EXPECT_EQ(probe.feedbacks(), "--F-");
}

struct HaltCase {
  const char* name;
  Script script;
  int ticks;
  size_t cancel_requests;
};

TEST(BtActionNodeTemplate, HaltCancelsOnlyAnAcceptedGoalAndAlwaysEndsIdle) {
  const std::vector<HaltCase> cases = {
      {"idle", Script::hold(), 0, 0},
      {"awaiting acceptance", Script::silent(), 1, 0},
      {"running", Script::hold(), 1, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SimActionServer<Controller> server(kServer);
    server.push(test.script);
    ProbeTree probe("<ActionProbe/>", 1500ms, 300ms);
    for (int tick = 0; tick < test.ticks; ++tick) {
      probe.tick();
    }
    probe.node().halt();
    EXPECT_EQ(probe.node().status(), Status::IDLE);
    EXPECT_EQ(probe.halts(), 1);
    if (test.cancel_requests > 0) {
      EXPECT_TRUE(server.wait_for_cancel_requests(test.cancel_requests, 1s));
    }
    EXPECT_EQ(server.cancel_requests(), test.cancel_requests);
  }
}

TEST(BtActionNodeTemplate, ServerNamePortOverridesTheDefaultName) {
  SimActionServer<Controller> server("elsewhere");
  server.set_default(Script::hold());
  ProbeTree probe("<ActionProbe server_name=\"elsewhere\"/>");
  EXPECT_EQ(probe.tick(), Status::RUNNING);
  EXPECT_TRUE(server.wait_for_goals(1, 1s));
}

TEST(BtActionNodeTemplate, MissingHostEntryFailsTheTreeNamingTheKey) {
  for (const std::string missing : {"node", "server_timeout", "bt_loop_duration"}) {
    SCOPED_TRACE(missing);
    TreeFixture fixture({"plugin_test_action_probe"});
    auto blackboard = BT::Blackboard::create();
    if (missing != "node") {
      blackboard->set<rclcpp::Node::SharedPtr>("node", fixture.node());
    }
    if (missing != "server_timeout") {
      blackboard->set<std::chrono::milliseconds>("server_timeout", 100ms);
    }
    if (missing != "bt_loop_duration") {
      blackboard->set<std::chrono::milliseconds>("bt_loop_duration", 10ms);
    }
    try {
      fixture.engine().createTreeFromText(velmora::testing::wrapInMainTree("<ActionProbe/>"),
                                          blackboard);
      ADD_FAILURE() << "the tree was built";
    } catch (const BT::RuntimeError& error) {
      EXPECT_STREQ(error.what(),
                   ("Blackboard::get() error. Missing key [" + missing + "]").c_str());
    }
  }
}

TEST(BtActionNodeTemplate, ServerTimeoutGivenAsTextIsATreeError) {
  TreeFixture fixture({"plugin_test_action_probe"});
  EXPECT_THROW(fixture.build("<ActionProbe server_timeout=\"100\"/>"), BT::LogicError);
}

TEST(BtActionNodeTemplate, ServerThatIsNotUpFailsTheConstruction) {
  TreeFixture fixture({"plugin_test_action_probe"});
  velmora::test::StdoutCapture capture;
  try {
    fixture.build("<ActionProbe/>");
    ADD_FAILURE() << "the tree was built";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Action server probe_server not available");
  }
  EXPECT_THAT(capture.stop(),
              Contains(LogLine("ERROR",
                               "\"probe_server\" action server not available after waiting for "
                               "1 s")));
}

}  // namespace
