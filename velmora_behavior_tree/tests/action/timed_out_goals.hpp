// One instance of an action-client node, served by a hand-driven server, through goals that run
// past the node's execution limit (its `exec_timeout` port, whole seconds), once for every way
// the answers to the time-out's cancel can reach the node. A first goal that the server ends
// ABORTED gives the node a result to hold; each goal that times out must leave it so.
#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "action_test_support.hpp"
#include "log_capture.hpp"
#include "manual_action_server.hpp"
#include "tree_fixture.hpp"

namespace velmora::testing {

struct TimeOutCancelOrder {
  const char* name;
  CancelAnswer answer;
};

// The goal's own result queued ahead of the cancel's answer (ended CANCELED with the default
// result, or ABORTED by a server that refuses the cancel), or the cancel's answer alone.
inline const std::vector<TimeOutCancelOrder>& timeOutCancelOrders() {
  static const std::vector<TimeOutCancelOrder> orders = {
      {"the goal ends CANCELED before the cancel is answered",
       CancelAnswer::kAcceptAndEndCanceledFirst},
      {"the goal ends ABORTED and the cancel is refused", CancelAnswer::kAbortAndRefuse},
      {"only the cancel's answer comes", CancelAnswer::kAcceptAndKeepRunning},
  };
  return orders;
}

// The captured lines that report one of a node's result hooks ("<prefix>::on_...").
inline std::vector<std::string> hookLines(const std::vector<std::string>& lines,
                                          const std::string& prefix) {
  std::vector<std::string> hooks;
  for (const auto& line : lines) {
    if (line.find(prefix + "::on_") != std::string::npos) {
      hooks.push_back(line);
    }
  }
  return hooks;
}

template <typename ActionT>
class TimedOutGoals {
 public:
  using Result = typename ActionT::Result;

  // What one goal that ran past the limit left behind.
  struct TimeOut {
    BT::NodeStatus status;        // returned by the tick that found the limit exceeded
    BT::NodeStatus ticked_again;  // one more tick of the node, without a halt or reset
    std::vector<std::string> lines;
  };

  // The tree gives the server a whole second to accept inside one tick, and two seconds to
  // answer a cancel.
  TimedOutGoals(const std::string& plugin, const std::string& server_name)
      : server_(server_name),
        fixture_({plugin}, std::chrono::seconds(2), std::chrono::seconds(1)) {}

  BT::Blackboard::Ptr blackboard() const { return fixture_.blackboard(); }
  void build(const std::string& xml) { fixture_.build(xml); }

  template <typename T>
  T entry(const std::string& key, T fallback) const {
    return entryOr<T>(fixture_.blackboard(), key, fallback);
  }

  // The node's first goal, which the server ends ABORTED with `result`.
  BT::NodeStatus abortFirstGoal(const Result& result) {
    const size_t index = server_.goal_count();
    if (node().executeTick() != BT::NodeStatus::RUNNING) {
      ADD_FAILURE() << "the first goal was not accepted";
      return node().status();
    }
    const auto goal = server_.goal(index);
    if (!goal) {
      ADD_FAILURE() << "the server has no first goal";
      return node().status();
    }
    goal->abort(std::make_shared<Result>(result));
    return fixture_.tickUntilDone();  // a finished tree leaves the node IDLE for the next goal
  }

  // A fresh goal that runs past the limit, with the server answering its cancel as `answer`
  // says; `server_result` is what a server that aborts instead sends. The node is then ticked
  // once more as the root of its tree: without a halt, and reset to IDLE afterwards as a
  // finished root is, so the next goal starts from there.
  TimeOut runPastTheLimit(CancelAnswer answer, const Result& server_result) {
    server_.answer_cancels(answer, server_result);
    const size_t cancels_before = server_.cancel_requests();
    velmora::test::StdoutCapture capture;
    TimeOut run;
    run.status = fixture_.executeRootUntilDone();
    run.ticked_again = fixture_.tickOnce();
    run.lines = capture.stop();
    EXPECT_EQ(run.status, BT::NodeStatus::FAILURE);
    EXPECT_EQ(run.ticked_again, BT::NodeStatus::FAILURE)
        << "a tick after the time-out evaluates nothing of the abandoned goal";
    EXPECT_EQ(server_.cancel_requests(), cancels_before + 1);
    return run;
  }

 private:
  BT::TreeNode& node() { return *fixture_.tree().rootNode(); }

  ManualActionServer<ActionT> server_;
  TreeFixture fixture_;
};

}  // namespace velmora::testing
