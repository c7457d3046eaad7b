// Measures the run loop's grid: 500 cycles over a tree whose root stays RUNNING, then the
// mean period, the lateness of each cycle start against the 20 ms grid laid when the loop
// started (p50, p99, max), how far single periods overshoot 20 ms, and the CPU time the
// loop used per cycle.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "velmora_behavior_tree_engine.hpp"

namespace {

constexpr int kCycles = 500;
constexpr double kPeriodMs = 20.0;

// KeepRunningUntilFailure over AlwaysSuccess never finishes: the loop runs until stopped.
constexpr const char* kEndlessTree =
    "<root main_tree_to_execute=\"MainTree\"><BehaviorTree ID=\"MainTree\">"
    "<KeepRunningUntilFailure><AlwaysSuccess/></KeepRunningUntilFailure>"
    "</BehaviorTree></root>";

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  rclcpp::init(argc, argv);
  behavior_tree::BehaviorTreeEngine engine({});
  BT::Tree tree = engine.createTreeFromText(kEndlessTree, BT::Blackboard::create());

  // Cycle starts are taken in the callback, the first thing of a cycle after the flags.
  std::vector<std::chrono::steady_clock::time_point> starts;
  starts.reserve(kCycles + 1);
  auto callback = [&starts](bool&) {
    starts.push_back(std::chrono::steady_clock::now());
    return starts.size() > kCycles ? TASK_SUSPEND : TASK_RUNNING;
  };
  auto never_cancel = [] { return false; };
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto pause = std::make_shared<std::atomic<bool>>(false);

  const double cpu_before = threadCpuMs();
  engine.run(&tree, callback, never_cancel, stop, pause, std::chrono::milliseconds(20));
  const double cpu_ms = threadCpuMs() - cpu_before;

  using Ms = std::chrono::duration<double, std::milli>;
  std::vector<double> lateness;
  for (std::size_t cycle = 0; cycle < kCycles; ++cycle) {
    const double offset = Ms(starts[cycle] - starts.front()).count();
    lateness.push_back(offset - kPeriodMs * static_cast<double>(cycle));
  }
  const double mean_period = Ms(starts[kCycles] - starts.front()).count() / kCycles;
  // A cycle more than two periods late makes the engine lay a new grid; lateness after that
  // is then measured against a grid the loop no longer follows, so the count is reported.
  std::vector<double> period_excess;
  int grid_restarts = 0;
  for (std::size_t cycle = 1; cycle <= kCycles; ++cycle) {
    const double period = Ms(starts[cycle] - starts[cycle - 1]).count();
    period_excess.push_back(period - kPeriodMs);
    grid_restarts += period > 3 * kPeriodMs ? 1 : 0;
  }

  std::printf("cycles              %d\n", kCycles);
  std::printf("mean period         %.4f ms\n", mean_period);
  std::printf("lateness p50        %.4f ms\n", percentile(lateness, 0.50));
  std::printf("lateness p99        %.4f ms\n", percentile(lateness, 0.99));
  std::printf("lateness max        %.4f ms\n", *std::max_element(lateness.begin(), lateness.end()));
  std::printf("period excess p99   %.4f ms\n", percentile(period_excess, 0.99));
  std::printf("grid restarts       %d\n", grid_restarts);
  std::printf("cpu time per cycle  %.4f ms\n", cpu_ms / kCycles);
  rclcpp::shutdown();
  return 0;
}
