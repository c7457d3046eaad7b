// The road of one goal: the engine loads the three plugins, and its run loop ticks
// GlobalPlanning -> LocalPlanning -> ControlToGoal against simulated planners and controller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "action_test_support.hpp"
#include "log_capture.hpp"
#include "nav_messages.hpp"
#include "sim_action_server.hpp"
#include "tree_fixture.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace {

using namespace std::chrono_literals;
using geometry_msgs::msg::PoseStamped;
using ::testing::Contains;
using velmora::test::GoalScript;
using velmora::test::SimActionServer;
using velmora::testing::LogLine;
using velmora::testing::pose;
using velmora::testing::segment;
using velmora::testing::TreeFixture;
using velmora_nav_protocol::action::Controller;
using velmora_nav_protocol::action::GlobalPlanning;
using velmora_nav_protocol::action::LocalPlanning;

// Sequence ticks the three nodes in order and starts each one only after the previous succeeds.
// GlobalPlanning's global_result, goal_mode_result and action_id_result feed LocalPlanning, and
// local_result feeds ControlToGoal.
constexpr char kMainRoad[] =
    "<Sequence>"
    "  <GlobalPlanning goal_poses=\"{goal_poses}\" global_result=\"{global_result}\""
    "   goal_mode_result=\"{goal_mode_result}\" action_id_result=\"{action_id_result}\""
    "   err_num=\"{err_num}\"/>"
    "  <LocalPlanning global_result=\"{global_result}\" goal_mode_result=\"{goal_mode_result}\""
    "   action_id_result=\"{action_id_result}\" local_result=\"{local_result}\"/>"
    "  <ControlToGoal local_result=\"{local_result}\" controller_id=\"follow\"/>"
    "</Sequence>";

TEST(MainRoad, OneGoalIsPlannedAndDrivenToSuccess) {
  GlobalPlanning::Result global_plan;
  global_plan.plan = velmora::testing::plan({segment({pose(0, 0), pose(4, 0), pose(4, 4)})});
  global_plan.goal_mode.data = 1;
  SimActionServer<GlobalPlanning> global_planner("global_planning");
  // The answer comes 30 ms after the goal, so the node is ticked while RUNNING before its result
  // arrives.
  global_planner.set_default(GoalScript<GlobalPlanning>::succeed(global_plan).after(30ms));

  LocalPlanning::Result local_plan;
  local_plan.path = segment({pose(0, 0, "odom"), pose(1, 0, "odom")}, "odom");
  SimActionServer<LocalPlanning> local_planner("local_planning");
  local_planner.set_default(GoalScript<LocalPlanning>::succeed(local_plan).after(30ms));

  Controller::Feedback progressing;
  progressing.is_success = true;
  SimActionServer<Controller> controller("control_to_goal");
  // Two feedback messages with is_success true, 20 ms apart, are sent before the controller
  // succeeds.
  controller.set_default(
      GoalScript<Controller>::succeed().with_feedback({progressing, progressing}, 20ms));

  TreeFixture fixture({"plugin_global_planning", "plugin_local_planning", "plugin_control_to_goal"},
                      2s, 100ms);
  auto blackboard = fixture.blackboard();
  blackboard->set("goal_poses", std::vector<PoseStamped>{pose(4, 4)});
  blackboard->set<float>("max_speed", 0.6f);
  // Both flags start false, so the checks at the end see what the run changed.
  blackboard->set<bool>("path_updated", false);
  blackboard->set<bool>("controller_success", false);
  auto& tree = fixture.build(kMainRoad);

  velmora::test::StdoutCapture capture;
  // The tree, two lambdas and two atomic flags are passed as shown. The test checks only the
  // returned code and the captured log.
  const auto code = fixture.engine().run(
      &tree, [](bool&) { return TASK_RUNNING; }, []() { return false; },
      std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false));
  const auto lines = capture.stop();

  EXPECT_EQ(code, behavior_tree::COMPLETED);
  EXPECT_THAT(lines, Contains(LogLine("INFO", "Result is SUCCESS")));
  ASSERT_EQ(global_planner.goals().size(), 1u);
  EXPECT_EQ(global_planner.goals()[0].goal_poses, std::vector<PoseStamped>{pose(4, 4)});
  ASSERT_EQ(local_planner.goals().size(), 1u);
  EXPECT_EQ(local_planner.goals()[0].plan, global_plan.plan);
  // The goal mode reaches LocalPlanning through goal_mode_result, which GlobalPlanning wrote.
  EXPECT_EQ(local_planner.goals()[0].goal_mode.data, 1);
  EXPECT_FLOAT_EQ(local_planner.goals()[0].max_speed, 0.6f);
  ASSERT_EQ(controller.goals().size(), 1u) << "the first goal already carries the new path";
  EXPECT_EQ(controller.goals()[0].path.poses, local_plan.path.poses);
  // The local path was in odom, yet the controller goal's path is framed in map.
  EXPECT_EQ(controller.goals()[0].path.header.frame_id, "map");
  EXPECT_EQ(blackboard->get<PoseStamped>("start_pose"), pose(0, 0, "odom"));
  // LocalPlanning sets path_updated true on success, so false here means a later node consumed the
  // flag. Only one controller goal was still sent.
  EXPECT_FALSE(blackboard->get<bool>("path_updated"));
  EXPECT_TRUE(blackboard->get<bool>("controller_success"));
}

}  // namespace
