// run() once ROS 2 is shut down: before it starts, and while it runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "rclcpp/rclcpp.hpp"
#include "run_loop_fixture.hpp"

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(RunShutdownTest, ShutDownBeforeRunReturnsFailedAndCallsNothing) {
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build("<ScriptedAction name=\"leaf\"/>");
  rclcpp::shutdown();
  const auto outcome = harness.run(&tree, harness.cycleCallback(), harness.cancelCheck());
  EXPECT_EQ(outcome.status, behavior_tree::RUN_FAILED);
  EXPECT_THAT(outcome.logs, IsEmpty());
  EXPECT_THAT(harness.trace(), IsEmpty());
}

TEST(RunShutdownTest, ShutDownWhileRunningEndsAtTheNextCycleWithoutHalting) {
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build("<ScriptedAction name=\"leaf\"/>");
  // The callback shuts ROS 2 down itself, so the cycle in which it happens is known.
  const auto outcome = harness.run(&tree, harness.cycleCallback([](int cycle) {
    if (cycle == 2) rclcpp::shutdown();
    return TASK_RUNNING;
  }),
                                   harness.cancelCheck());
  EXPECT_EQ(outcome.status, behavior_tree::RUN_FAILED);
  EXPECT_THAT(outcome.logs, IsEmpty());
  EXPECT_THAT(harness.trace(),
              ElementsAre("cancel", "callback", "tick:leaf", "cancel", "callback", "tick:leaf"));
  EXPECT_EQ(tree.rootNode()->status(), BT::NodeStatus::RUNNING);
}

}  // namespace
}  // namespace velmora::testing
