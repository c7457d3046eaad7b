/*
 * Tests SingleThreadedExecutor::spin_until_future_complete and the ownership rules for nodes and
 * callback groups, using PrivateExecutorTest. SetUp adds the node's reentrant group only to
 * executor_, and the group is created with auto_add set to false. Another executor that takes the
 * node therefore does not get the group, and the client callbacks in that group run only when
 * executor_ spins. The tests check each FutureReturnCode outcome: SUCCESS for ready futures,
 * TIMEOUT for unanswered ones, and INTERRUPTED on cancel or shutdown.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "rclcpp/rclcpp.hpp"
#include "ros_fixture.hpp"
#include "sim_map_mark_service.hpp"

using namespace std::chrono_literals;
using MapMark = velmora_nav_protocol::srv::MapMark;

namespace {

class ExecutorTest : public PrivateExecutorTest {
 protected:
  void SetUp() override {
    RosTest::SetUp();
    // auto_add false keeps group_ out of any executor that later adds node_ with add_node; the
    // bystander and ownership tests depend on this.
    start("executor_user", rclcpp::CallbackGroupType::Reentrant, false);
  }
};

}  // namespace

TEST_F(ExecutorTest, ReadyFutureSucceedsWithoutSpinningEvenAfterShutdown) {
  std::promise<int> promise;
  promise.set_value(1);
  auto future = promise.get_future().share();
  // A future that is already ready gives SUCCESS with a zero timeout, and still gives SUCCESS
  // after shutdown, so readiness is checked before the context is.
  EXPECT_EQ(executor_->spin_until_future_complete(future, 0s), rclcpp::FutureReturnCode::SUCCESS);
  rclcpp::shutdown();
  EXPECT_EQ(executor_->spin_until_future_complete(future), rclcpp::FutureReturnCode::SUCCESS);
}

TEST_F(ExecutorTest, UnansweredFutureTimesOutNoEarlierThanItsDeadline) {
  std::promise<int> promise;
  auto future = promise.get_future().share();
  // A zero timeout on a future that has not been set returns TIMEOUT at once, without blocking.
  EXPECT_EQ(executor_->spin_until_future_complete(future, 0s), rclcpp::FutureReturnCode::TIMEOUT);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(executor_->spin_until_future_complete(future, 120ms),
            rclcpp::FutureReturnCode::TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 120ms);
  EXPECT_EQ(rclcpp::to_string(rclcpp::FutureReturnCode::TIMEOUT), "TIMEOUT (2)");
}

TEST_F(ExecutorTest, ShutdownOrCancelInterruptsAWaitingSpin) {
  std::promise<int> promise;
  auto future = promise.get_future().share();
  std::thread canceller([this]() {
    std::this_thread::sleep_for(100ms);
    executor_->cancel();
  });
  // cancel() from another thread ends the 30 s wait after about 100 ms.
  EXPECT_EQ(executor_->spin_until_future_complete(future, 30s),
            rclcpp::FutureReturnCode::INTERRUPTED);
  canceller.join();
  std::thread stopper([]() {
    std::this_thread::sleep_for(100ms);
    rclcpp::shutdown();
  });
  EXPECT_EQ(executor_->spin_until_future_complete(future), rclcpp::FutureReturnCode::INTERRUPTED);
  stopper.join();
  // With the context already down, spinning is expected to return INTERRUPTED rather than wait out
  // the 1 s timeout.
  EXPECT_EQ(executor_->spin_until_future_complete(future, 1s),
            rclcpp::FutureReturnCode::INTERRUPTED);
}

TEST_F(ExecutorTest, GroupsAndNodesBelongToOneExecutor) {
  rclcpp::executors::SingleThreadedExecutor other;
  try {
    other.add_callback_group(group_, node_->get_node_base_interface());
    FAIL() << "group taken twice";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Callback group has already been added to an executor.");
  }
  // This succeeds because node_ itself was never added anywhere; only its group was. After this,
  // executor_ can no longer take node_ as a whole.
  other.add_node(node_);
  try {
    executor_->add_node(node_);
    FAIL() << "node added twice";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Node '/executor_user' has already been added to an executor.");
  }
}

TEST_F(ExecutorTest, CallbacksRunOnlyInTheExecutorOwningTheirGroup) {
  velmora::test::SimMapMarkService service("map_mark");
  auto client = node_->create_client<MapMark>("map_mark", rmw_qos_profile_services_default, group_);
  ASSERT_TRUE(client->wait_for_service(5s));
  auto call = client->async_send_request(std::make_shared<MapMark::Request>());
  ASSERT_TRUE(service.wait_for_requests(1));
  // An executor with the node but not the client's group never completes the call.
  rclcpp::executors::SingleThreadedExecutor bystander;
  bystander.add_node(node_);
  // The bystander owns node_ but not group_, so the response waits unhandled until executor_
  // spins.
  EXPECT_EQ(bystander.spin_until_future_complete(call.future, 100ms),
            rclcpp::FutureReturnCode::TIMEOUT);
  EXPECT_EQ(executor_->spin_until_future_complete(call.future, 5s),
            rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_TRUE(call.future.get()->success);
}

TEST_F(ExecutorTest, SpinningTwiceAtOnceThrows) {
  velmora::test::SimMapMarkService service("map_mark");
  auto client = node_->create_client<MapMark>("map_mark", rmw_qos_profile_services_default, group_);
  ASSERT_TRUE(client->wait_for_service(5s));
  std::string error;
  auto call = client->async_send_request(std::make_shared<MapMark::Request>(),
                                         [&](rclcpp::Client<MapMark>::SharedFuture) {
                                           try {
                                             executor_->spin_some();
                                           } catch (const std::runtime_error& e) {
                                             error = e.what();
                                           }
                                         });
  EXPECT_EQ(executor_->spin_until_future_complete(call.future, 5s),
            rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_EQ(error, "spin_some() called while already spinning");
}
