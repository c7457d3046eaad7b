// Cost of the in-process ROS 2 layer: a goal from send to result through a simulated server on
// another thread, and idle spins of a private executor: spin_some, and the bounded spin_all that
// every RUNNING tick of an action node pays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "rclcpp/rclcpp.hpp"
#include "rclcpp_action/rclcpp_action.hpp"
#include "sim_action_server.hpp"
#include "velmora_nav_protocol/action/lift_free.hpp"

namespace {

using LiftFree = velmora_nav_protocol::action::LiftFree;

struct RosSession {
  RosSession() {
    const char* argv[] = {"bench"};
    rclcpp::init(1, argv, rclcpp::InitOptions(), rclcpp::SignalHandlerOptions::None);
  }
  ~RosSession() { rclcpp::shutdown(); }
};

void GoalToResult(benchmark::State& state) {
  RosSession session;
  velmora::test::SimActionServer<LiftFree> server("bench_lift_free");
  auto node = std::make_shared<rclcpp::Node>("bench_client");
  auto group = node->create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, false);
  rclcpp::executors::SingleThreadedExecutor executor;
  executor.add_callback_group(group, node->get_node_base_interface());
  auto client = rclcpp_action::create_client<LiftFree>(node, "bench_lift_free", group);
  if (!client->wait_for_action_server(std::chrono::seconds(5))) {
    state.SkipWithError("server not available");
    return;
  }
  for (auto _ : state) {
    auto goal = client->async_send_goal(LiftFree::Goal());
    executor.spin_until_future_complete(goal);
    auto result = client->async_get_result(goal.get());
    executor.spin_until_future_complete(result);
    benchmark::DoNotOptimize(result.get().code);
  }
}
BENCHMARK(GoalToResult)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A private executor holding one action client with nothing to do.
class IdleExecutor {
 public:
  IdleExecutor()
      : node_(std::make_shared<rclcpp::Node>("bench_idle")),
        group_(node_->create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, false)) {
    executor_.add_callback_group(group_, node_->get_node_base_interface());
    client_ = rclcpp_action::create_client<LiftFree>(node_, "bench_idle_action", group_);
  }

  rclcpp::executors::SingleThreadedExecutor& executor() { return executor_; }

 private:
  rclcpp::Node::SharedPtr node_;
  rclcpp::CallbackGroup::SharedPtr group_;
  rclcpp::executors::SingleThreadedExecutor executor_;
  rclcpp_action::Client<LiftFree>::SharedPtr client_;
};

void IdleSpinSome(benchmark::State& state) {
  RosSession session;
  IdleExecutor idle;
  for (auto _ : state) {
    idle.executor().spin_some();
  }
}
BENCHMARK(IdleSpinSome)->Unit(benchmark::kNanosecond);

void IdleSpinAll(benchmark::State& state) {
  RosSession session;
  IdleExecutor idle;
  for (auto _ : state) {
    idle.executor().spin_all(std::chrono::milliseconds(20));
  }
}
BENCHMARK(IdleSpinAll)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
