// IsGlobalFree and IsFuzzyGlobalFree against simulated lift checkers, in trees built by the
// engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lift_goal_checks.hpp"
#include "velmora_nav_protocol/action/fuzzy_lift_free.hpp"
#include "velmora_nav_protocol/action/lift_free.hpp"

namespace {

using velmora::testing::liftFrame;
using velmora::testing::pose;
using velmora::testing::Poses;
using velmora::testing::ServedNode;
using velmora_nav_protocol::action::FuzzyLiftFree;
using velmora_nav_protocol::action::LiftFree;
using Status = BT::NodeStatus;

// What the blackboard holds before a run; a value that stays there was not written.
constexpr int kUntouchedErrNum = 99;

// Seeded into `fuzzy_poses` and distinct from `kFuzzyPose`, so a publish is always visible.
const Poses kUntouchedFuzzyPoses{pose(-1.0, -1.0), pose(-2.0, -2.0)};

// The only pose any fuzzy answer carries.
const geometry_msgs::msg::PoseStamped kFuzzyPose = pose(8.0, 9.0);

// Seeds every entry the two nodes may write, so each check can tell a written value from an
// unwritten one. Both flags start false, so a true flag means the node set it.
void seedOutputs(const BT::Blackboard::Ptr& blackboard) {
  blackboard->set<int>("err_num", kUntouchedErrNum);
  blackboard->set("fuzzy_poses", kUntouchedFuzzyPoses);
  blackboard->set<bool>("always_failure", false);
  blackboard->set<bool>("always_success", false);
}

// ------------------------------------------------------------------------------- IsGlobalFree

using LiftScript = velmora::test::GoalScript<LiftFree>;

// Builds a lift answer from the two fields that decide IsGlobalFree's outcome.
LiftFree::Result liftAnswer(bool always_success, bool is_free) {
  LiftFree::Result result;
  result.always_success_flag = always_success;
  result.is_free = is_free;
  return result;
}

// `err_num` is the value expected only when the port is bound. `always_success` is the flag entry,
// which is checked in both modes.
struct LiftCase {
  const char* name;
  LiftScript script;
  Status status;
  int err_num;
  bool always_success;
};

// `always_success_flag` overrides `is_free`: SUCCESS with `err_num` untouched. Not free gives
// FAILURE and 2, free gives SUCCESS and 0. An abort writes 2 and takes its status from the flag. A
// cancel gives SUCCESS and writes nothing.
TEST(IsGlobalFree, OutcomeDecidesStatusErrNumAndAlwaysSuccess) {
  const std::vector<LiftCase> cases = {
      {"always success, not free", LiftScript::succeed(liftAnswer(true, false)), Status::SUCCESS,
       kUntouchedErrNum, true},
      {"not free", LiftScript::succeed(liftAnswer(false, false)), Status::FAILURE, 2, false},
      {"free", LiftScript::succeed(liftAnswer(false, true)), Status::SUCCESS, 0, false},
      {"aborted with always success", LiftScript::abort(liftAnswer(true, false)), Status::SUCCESS,
       2, true},
      {"aborted", LiftScript::abort(liftAnswer(false, true)), Status::FAILURE, 2, false},
      {"canceled", LiftScript::cancel(), Status::SUCCESS, kUntouchedErrNum, false},
  };
  // Every case also runs with `err_num` unmapped, where the entry must stay at 99 whatever the
  // outcome.
  for (const bool bound : {true, false}) {
    for (const auto& test : cases) {
      SCOPED_TRACE(std::string(test.name) + (bound ? ", err_num bound" : ", err_num unbound"));
      ServedNode<LiftFree> check("plugin_lift_free", "is_global_free");
      seedOutputs(check.blackboard());
      check.server().push(test.script);
      check.build(bound ? "<IsGlobalFree err_num=\"{err_num}\"/>" : "<IsGlobalFree/>");
      EXPECT_EQ(check.run(), test.status);
      // The fallback -1 differs from 99, 0 and 2, so a missing entry cannot pass as any expected
      // value.
      EXPECT_EQ(check.entry<int>("err_num", -1), bound ? test.err_num : kUntouchedErrNum);
      // The `always_success` entry is not a port, so it is expected to be written the same way
      // whether `err_num` is bound or not.
      EXPECT_EQ(check.entry<bool>("always_success", false), test.always_success);
    }
  }
}

TEST(IsGlobalFree, SendsTheFirstDestinationAndKeepsItWhenNoneIsGiven) {
  ServedNode<LiftFree> check("plugin_lift_free", "is_global_free");
  velmora::testing::expectDestinationRemembered(check,
                                                "<IsGlobalFree goal_poses=\"{goal_poses}\"/>");
}

TEST(IsGlobalFree, LogsItsSendGoalLineOnEveryTick) {
  ServedNode<LiftFree> check("plugin_lift_free", "is_global_free");
  velmora::testing::expectSendGoalLineOnEveryTick(check, "<IsGlobalFree/>",
                                                  "IsGlobalFreeAction sendGoal");
}

// -------------------------------------------------------------------------- IsFuzzyGlobalFree

using FuzzyScript = velmora::test::GoalScript<FuzzyLiftFree>;

// `fuzzy_pose` is always `kFuzzyPose`, so only the outcome decides whether it gets published.
FuzzyLiftFree::Result fuzzyAnswer(bool always_failure, bool always_success, bool is_free) {
  FuzzyLiftFree::Result result;
  result.always_failure_flag = always_failure;
  result.always_success_flag = always_success;
  result.is_free = is_free;
  result.fuzzy_pose = kFuzzyPose;
  return result;
}

// `fuzzy_pose_out` says whether a bound `fuzzy_poses` must become the single `kFuzzyPose`.
struct FuzzyCase {
  const char* name;
  FuzzyScript script;
  Status status;
  int err_num;
  bool always_failure;
  bool always_success;
  bool fuzzy_pose_out;
};

// With both flags set, `always_failure` wins: FAILURE, `err_num` untouched, only `always_failure`
// set. Unlike IsGlobalFree, an abort ignores the flags and gives FAILURE and 2. `always_success`
// while not free gives SUCCESS, 0 and the pose.
TEST(IsFuzzyGlobalFree, OutcomeDecidesStatusOutputsAndFlags) {
  const std::vector<FuzzyCase> cases = {
      {"both flags", FuzzyScript::succeed(fuzzyAnswer(true, true, true)), Status::FAILURE,
       kUntouchedErrNum, true, false, false},
      {"always success, not free", FuzzyScript::succeed(fuzzyAnswer(false, true, false)),
       Status::SUCCESS, 0, false, true, true},
      {"not free", FuzzyScript::succeed(fuzzyAnswer(false, false, false)), Status::FAILURE, 2,
       false, false, false},
      {"free", FuzzyScript::succeed(fuzzyAnswer(false, false, true)), Status::SUCCESS, 0, false,
       false, true},
      {"aborted with flags", FuzzyScript::abort(fuzzyAnswer(true, true, true)), Status::FAILURE, 2,
       false, false, false},
      {"canceled", FuzzyScript::cancel(), Status::SUCCESS, kUntouchedErrNum, false, false, false},
  };
  for (const bool bound : {true, false}) {
    for (const auto& test : cases) {
      SCOPED_TRACE(std::string(test.name) + (bound ? ", outputs bound" : ", outputs unbound"));
      ServedNode<FuzzyLiftFree> check("plugin_fuzzy_lift_free", "is_fuzzy_global_free");
      seedOutputs(check.blackboard());
      check.server().push(test.script);
      check.build(bound ? "<IsFuzzyGlobalFree err_num=\"{err_num}\" fuzzy_poses=\"{fuzzy_poses}\"/>"
                        : "<IsFuzzyGlobalFree/>");
      EXPECT_EQ(check.run(), test.status);
      EXPECT_EQ(check.entry<int>("err_num", -1), bound ? test.err_num : kUntouchedErrNum);
      // The pose appears only when `fuzzy_poses` is mapped and the case publishes.
      EXPECT_EQ(check.entry<Poses>("fuzzy_poses", {}),
                bound && test.fuzzy_pose_out ? Poses{kFuzzyPose} : kUntouchedFuzzyPoses);
      EXPECT_EQ(check.entry<bool>("always_failure", false), test.always_failure);
      EXPECT_EQ(check.entry<bool>("always_success", false), test.always_success);
    }
  }
}

// Both literal port values are expected to pass straight into the goal, with "T-7" kept as text.
TEST(IsFuzzyGlobalFree, GoalCarriesTaskAndForceEnter) {
  ServedNode<FuzzyLiftFree> check("plugin_fuzzy_lift_free", "is_fuzzy_global_free");
  check.build("<IsFuzzyGlobalFree task_id=\"T-7\" force_enter=\"true\"/>");
  check.run();
  ASSERT_EQ(check.server().goals().size(), 1u);
  EXPECT_EQ(check.lastGoal().task_id, "T-7");
  EXPECT_TRUE(check.lastGoal().force_enter);
}

// With no ports given, the goal equals a default-constructed goal, and the node creates no
// `lift_inner_frame` entry at all.
TEST(IsFuzzyGlobalFree, NothingGivenSendsADefaultGoalAndPublishesNoFrame) {
  ServedNode<FuzzyLiftFree> check("plugin_fuzzy_lift_free", "is_fuzzy_global_free");
  check.build("<IsFuzzyGlobalFree/>");
  check.run();
  ASSERT_EQ(check.server().goals().size(), 1u);
  EXPECT_EQ(check.lastGoal(), FuzzyLiftFree::Goal());
  EXPECT_EQ(check.blackboard()->getAny("lift_inner_frame"), nullptr);
}

TEST(IsFuzzyGlobalFree, SendsTheFirstDestinationAndKeepsItWhenNoneIsGiven) {
  ServedNode<FuzzyLiftFree> check("plugin_fuzzy_lift_free", "is_fuzzy_global_free");
  velmora::testing::expectDestinationRemembered(check,
                                                "<IsFuzzyGlobalFree goal_poses=\"{goal_poses}\"/>");
}

// After the helper's second goal, sent with an empty frame, `lift_inner_frame` still holds the
// first, remembered frame.
TEST(IsFuzzyGlobalFree, LiftFrameOnceGivenStaysInEveryGoalAndInLiftInnerFrame) {
  ServedNode<FuzzyLiftFree> check("plugin_fuzzy_lift_free", "is_fuzzy_global_free");
  velmora::testing::expectLiftFrameRemembered(check, "<IsFuzzyGlobalFree lift_frame=\"{frame}\"/>");
  EXPECT_EQ(check.entry("lift_inner_frame", geometry_msgs::msg::Polygon()), liftFrame());
}

TEST(IsFuzzyGlobalFree, LogsItsSendGoalLineOnEveryTick) {
  ServedNode<FuzzyLiftFree> check("plugin_fuzzy_lift_free", "is_fuzzy_global_free");
  velmora::testing::expectSendGoalLineOnEveryTick(check, "<IsFuzzyGlobalFree/>",
                                                  "IsFuzzyGlobalFreeAction sendGoal");
}

}  // namespace
