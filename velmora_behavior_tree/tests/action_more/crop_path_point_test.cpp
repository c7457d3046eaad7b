// CropPathPoint against a simulated "crop_path_pose" server, in trees built by the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "nav_messages.hpp"
#include "served_node.hpp"
#include "timed_out_goals.hpp"
#include "velmora_nav_protocol/action/crop_path_point.hpp"

namespace {

using namespace std::chrono_literals;
using velmora::testing::pose;
using velmora_nav_protocol::action::CropPathPoint;
using Poses = std::vector<geometry_msgs::msg::PoseStamped>;
using Script = velmora::test::GoalScript<CropPathPoint>;
using Status = BT::NodeStatus;

// Seeded into `new_poses` before each run. None of its poses equals a cropped pose used here, so
// finding it afterwards means the node never wrote the entry.
const Poses kUntouchedNewPoses{pose(-1, -1), pose(-2, -2), pose(-3, -3)};

// Builds a result that carries only `cropped_pose`. The cases below expect a success to turn this
// pose into the single element of `new_poses`.
CropPathPoint::Result cropped(const geometry_msgs::msg::PoseStamped& at) {
  CropPathPoint::Result result;
  result.cropped_pose = at;
  return result;
}

// A CropPathPoint node whose `current_goal` is bound to the entry of that name, with `new_poses`
// already holding three poses.
class Cropper : public velmora::testing::ServedNode<CropPathPoint> {
 public:
  // The `attributes` string is spliced into the tag before `/>`, so tests can add ports such as
  // `exec_timeout` to the bound `current_goal`.
  explicit Cropper(const std::string& attributes = "")
      : ServedNode<CropPathPoint>("plugin_crop_path", "crop_path_pose") {
    // (3, 4) is the pose every goal's `goal_pose` is checked against. A later tick reads it from
    // the blackboard, so changing it here changes later goals.
    blackboard()->set("current_goal", pose(3, 4));
    blackboard()->set("new_poses", kUntouchedNewPoses);
    build("<CropPathPoint current_goal=\"{current_goal}\" " + attributes + "/>");
  }
};

// One scripted server answer, the status `run()` must end with, and what `new_poses` must hold
// afterwards.
struct OutcomeCase {
  const char* name;
  Script script;
  Status status;
  Poses new_poses;
};

// Even an abort that carries a cropped pose leaves `new_poses` as seeded. A cancel is expected to
// end in SUCCESS, not FAILURE.
TEST(CropPathPoint, OnlyASuccessReplacesNewPosesWithTheCroppedPose) {
  const std::vector<OutcomeCase> cases = {
      {"succeeded", Script::succeed(cropped(pose(2.5, 4))), Status::SUCCESS, {pose(2.5, 4)}},
      {"aborted", Script::abort(cropped(pose(2.5, 4))), Status::FAILURE, kUntouchedNewPoses},
      {"canceled", Script::cancel(), Status::SUCCESS, kUntouchedNewPoses},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // A fresh node per case, so neither blackboard entries nor recorded goals carry over between
    // cases.
    Cropper cropper;
    cropper.server().push(test.script);
    EXPECT_EQ(cropper.run(), test.status);
    // Asserted first so `lastGoal()` is never read from an empty goal list.
    ASSERT_EQ(cropper.server().goals().size(), 1u);
    EXPECT_EQ(cropper.lastGoal().goal_pose, pose(3, 4));
    EXPECT_EQ(cropper.entry("new_poses", Poses{}), test.new_poses);
  }
}

TEST(CropPathPoint, GoalChangedWhilePendingTravelsWithTheNextGoal) {
  Cropper cropper;
  // The 200 ms delay keeps the first goal pending, so the first tick must return RUNNING.
  cropper.server().push(Script::succeed(cropped(pose(1, 1))).after(200ms));
  ASSERT_EQ(cropper.tick(), Status::RUNNING);
  // Changed while the first goal is still in flight. The first goal must keep (3, 4), and only the
  // goal sent by `runAgain()` picks up (7, 8).
  cropper.blackboard()->set("current_goal", pose(7, 8));
  EXPECT_EQ(cropper.run(), Status::SUCCESS);
  EXPECT_EQ(cropper.runAgain(), Status::SUCCESS);
  const auto goals = cropper.server().goals();
  ASSERT_EQ(goals.size(), 2u);
  EXPECT_EQ(goals[0].goal_pose, pose(3, 4));
  EXPECT_EQ(goals[1].goal_pose, pose(7, 8));
}

TEST(CropPathPoint, UnreadableCurrentGoalSendsTheDefaultPoseAtFirst) {
  // A plain served node with no seeded entries and no `current_goal` binding, so the port cannot
  // be read and the goal carries a default-constructed pose.
  velmora::testing::ServedNode<CropPathPoint> cropper("plugin_crop_path", "crop_path_pose");
  cropper.build("<CropPathPoint/>");
  EXPECT_EQ(cropper.run(), Status::SUCCESS);
  ASSERT_EQ(cropper.server().goals().size(), 1u);
  EXPECT_EQ(cropper.lastGoal().goal_pose, geometry_msgs::msg::PoseStamped());
}

// `exec_timeout="1"` counts in seconds. The held goal never answers, so the run must last at least
// 1 s, end in FAILURE, and a cancel request must reach the server within a further second.
TEST(CropPathPoint, ExecTimeoutInSecondsCancelsACropThatRunsTooLong) {
  Cropper cropper("exec_timeout=\"1\"");
  cropper.server().set_default(Script::hold(cropped(pose(2.5, 4))));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cropper.run(), Status::FAILURE);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(cropper.server().wait_for_cancel_requests(1, 1s));
  EXPECT_EQ(cropper.entry("new_poses", Poses{}), kUntouchedNewPoses);
}

// Whatever the cropper sends for a goal that the execution limit gave up on, `new_poses` keeps
// what it held and no later tick turns that goal's result into a status.
TEST(CropPathPointTimeOut, LeavesNewPosesWhateverTheCancelBrings) {
  velmora::testing::TimedOutGoals<CropPathPoint> node("plugin_crop_path", "crop_path_pose");
  node.blackboard()->set("current_goal", pose(3, 4));
  node.blackboard()->set("new_poses", kUntouchedNewPoses);
  node.build("<CropPathPoint current_goal=\"{current_goal}\" exec_timeout=\"1\"/>");
  // The harness first needs a goal that aborts inside the limit and yields FAILURE before the
  // timed-out runs are replayed.
  ASSERT_EQ(node.abortFirstGoal(cropped(pose(1, 1))), Status::FAILURE);
  // Each order replays a different way the server answers the cancel of a timed-out goal. The late
  // result's pose (2.5, 4) must never reach `new_poses`.
  for (const auto& order : velmora::testing::timeOutCancelOrders()) {
    SCOPED_TRACE(order.name);
    node.runPastTheLimit(order.answer, cropped(pose(2.5, 4)));
    EXPECT_EQ(node.entry("new_poses", Poses{}), kUntouchedNewPoses);
  }
}

}  // namespace
