// Drives BehaviorTreeEngine::run over a small tree of the test plugins and records, in one
// trace, the cancel checks, cycle callbacks, ticks and halts in the order they happen.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "log_capture.hpp"
#include "plugins/trace.hpp"
#include "tree_fixture.hpp"

namespace velmora::testing {

inline const std::vector<std::string> kTestPlugins = {"plugin_test_scripted_action",
                                                      "plugin_test_traced_sequence"};

// Keeps the logger's records of captured stdout as "LEVEL message", without the counter.
inline std::vector<std::string> logRecords(const std::vector<std::string>& lines) {
  static const std::regex record(R"(^[ 0-9]{3} \[(DEBUG|INFO|WARN|ERROR|CRITICAL)\] (.*)$)");
  std::vector<std::string> records;
  std::smatch match;
  for (const auto& line : lines) {
    if (std::regex_match(line, match, record)) {
      records.push_back(match[1].str() + " " + match[2].str());
    }
  }
  return records;
}

// The text of what `action` throws, or "<nothing thrown>".
inline std::string thrownMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "<nothing thrown>";
}

struct RunOutcome {
  behavior_tree::BtStatus status;
  std::vector<std::string> logs;
  std::chrono::steady_clock::duration elapsed;
};

class RunLoopHarness {
 public:
  RunLoopHarness() : fixture_(kTestPlugins) { fixture_.blackboard()->set<Trace>("trace", trace_); }

  TreeFixture& fixture() { return fixture_; }
  std::vector<std::string>& trace() { return *trace_; }
  std::atomic<bool>& stopFlag() { return *stop_flag_; }
  std::atomic<bool>& pauseFlag() { return *pause_flag_; }

  // Cancel check that records its call and answers `decide(call number)`, calls from 1.
  std::function<bool()> cancelCheck(std::function<bool(int)> decide = [](int) { return false; }) {
    return [this, decide, calls = 0]() mutable {
      trace_->push_back("cancel");
      return decide(++calls);
    };
  }

  // Cycle callback that records its call and answers `decide(call number)`, calls from 1.
  std::function<TaskState(bool&)> cycleCallback(std::function<TaskState(int)> decide = [](int) {
    return TASK_RUNNING;
  }) {
    return [this, decide, calls = 0](bool&) mutable {
      trace_->push_back("callback");
      return decide(++calls);
    };
  }

  RunOutcome run(BT::Tree* tree, std::function<TaskState(bool&)> cycle_callback,
                 std::function<bool()> cancel_check,
                 std::chrono::milliseconds loop_duration = std::chrono::milliseconds(20)) {
    RunOutcome outcome{};
    const auto start = std::chrono::steady_clock::now();
    const auto lines = velmora::test::captureStdoutLines([&] {
      outcome.status =
          fixture_.engine().run(tree, std::move(cycle_callback), std::move(cancel_check),
                                stop_flag_, pause_flag_, loop_duration);
    });
    outcome.elapsed = std::chrono::steady_clock::now() - start;
    outcome.logs = logRecords(lines);
    return outcome;
  }

 private:
  Trace trace_ = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::atomic<bool>> stop_flag_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> pause_flag_ = std::make_shared<std::atomic<bool>>(false);
  TreeFixture fixture_;
};

}  // namespace velmora::testing
