/*
 * Checks three decision plugins that read or write the local planner result on the blackboard:
 * NeedToGlobalPlanning, IsSpinLocalPlanning and WayPointsPlanning. DecisionTree loads the plugins,
 * builds a tree from XML, ticks it once under a stdout capture and returns the status with the log
 * messages stripped of their running numbers. LocalResultSource lets a case supply local_result as
 * a written entry, a bound but unwritten entry, or no binding. The WayPointsPlanning tests then
 * feed the result it writes to the two decision nodes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/exceptions.h"
#include "decision_test_helpers.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "log_capture.hpp"
#include "tree_fixture.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace {

using BT::NodeStatus;
using geometry_msgs::msg::PoseStamped;
using LocalResult = velmora_nav_protocol::action::LocalPlanning_Result;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using velmora::testing::logMessages;
using velmora::testing::poseAt;
using velmora::testing::unwritten;

// Each test or loop pass makes a new DecisionTree, so blackboard entries never carry over between
// cases.
class DecisionTree : public velmora::testing::TreeFixture {
 public:
  DecisionTree()
      : TreeFixture({"plugin_need_global_plan", "plugin_cond_spin_local", "plugin_waypoints"}) {}

  struct Tick {
    NodeStatus status;
    std::vector<std::string> log;
  };
  // build runs before the capture, so only log output from the tick itself is collected.
  Tick tickLogged(const std::string& body) {
    build(body);
    NodeStatus status = NodeStatus::IDLE;
    const auto lines = velmora::test::captureStdoutLines([&] { status = tickOnce(); });
    return {status, logMessages(lines)};
  }
};

// Sets only the two flags; every other field keeps its message default.
LocalResult resultWith(bool request_to_global_planning, bool is_spin) {
  LocalResult result;
  result.request_to_global_planning = request_to_global_planning;
  result.is_spin = is_spin;
  return result;
}

// How a case provides `local_result`: an entry holding a result, a bound entry nothing has
// written, or no binding at all.
struct LocalResultSource {
  std::string attribute;
  // Run on the blackboard before the build; it does nothing for the two sources that write no
  // entry.
  std::function<void(BT::Blackboard&)> seed;
};

// The result is captured by value, so the source stays valid after the argument goes away.
LocalResultSource entryHolding(const LocalResult& result) {
  return {" local_result=\"{local_result}\"",
          [result](BT::Blackboard& blackboard) { blackboard.set("local_result", result); }};
}
// Binds the port to {local_result} but seeds nothing, so the entry is never written.
const LocalResultSource kNeverWritten{" local_result=\"{local_result}\"", [](BT::Blackboard&) {}};
// No attribute and no entry, so the port is unbound.
const LocalResultSource kUnbound{"", [](BT::Blackboard&) {}};

// ---- NeedToGlobalPlanning -----------------------------------------------------------------

struct ReplanCase {
  std::string name;
  LocalResultSource local_result;
  std::string global_replan;  // the attribute, "" to leave it out
  NodeStatus expected;
  std::vector<std::string> log;
};

class NeedToGlobalPlanning : public ::testing::TestWithParam<ReplanCase> {};

TEST_P(NeedToGlobalPlanning, PlansAgainWhenAskedOrForced) {
  const ReplanCase& replan = GetParam();
  DecisionTree tree;
  replan.local_result.seed(*tree.blackboard());
  // An empty global_replan leaves the attribute out entirely rather than writing it empty.
  const std::string global_replan =
      replan.global_replan.empty() ? "" : " global_replan=\"" + replan.global_replan + "\"";
  const DecisionTree::Tick tick = tree.tickLogged(
      "<NeedToGlobalPlanning" + replan.local_result.attribute + global_replan + "/>");
  EXPECT_EQ(tick.status, replan.expected);
  EXPECT_EQ(tick.log, replan.log);
}

// The flag printed after the colon is global_replan's value, so it reads false even when the
// planner's request caused the SUCCESS.
const std::string kReplanLine = "[INFO] NeedToGlobalPlanning: Need to global planning, is_replan :";

// SUCCESS needs request_to_global_planning in the result or global_replan true; is_spin alone
// doesn't count. A non-bool text such as yes, or an entry never written, counts as false and fails
// without a throw. A result that is unwritten or unbound still succeeds when replan is forced.
INSTANTIATE_TEST_SUITE_P(
    Table, NeedToGlobalPlanning,
    ::testing::Values(
        ReplanCase{"PlannerAsksReplanLeftOut",
                   entryHolding(resultWith(true, false)),
                   "",
                   NodeStatus::SUCCESS,
                   {kReplanLine + "false"}},
        ReplanCase{"PlannerAsksReplanFalse",
                   entryHolding(resultWith(true, false)),
                   "false",
                   NodeStatus::SUCCESS,
                   {kReplanLine + "false"}},
        ReplanCase{"ReplanTrue",
                   entryHolding(resultWith(false, true)),
                   "true",
                   NodeStatus::SUCCESS,
                   {kReplanLine + "true"}},
        ReplanCase{
            "NeitherAsks", entryHolding(resultWith(false, true)), "false", NodeStatus::FAILURE, {}},
        ReplanCase{"ReplanNotABool",
                   entryHolding(resultWith(false, false)),
                   "yes",
                   NodeStatus::FAILURE,
                   {}},
        ReplanCase{"ReplanEntryNeverWritten",
                   entryHolding(resultWith(false, false)),
                   "{replan}",
                   NodeStatus::FAILURE,
                   {}},
        ReplanCase{"ResultNeverWrittenReplanTrue",
                   kNeverWritten,
                   "true",
                   NodeStatus::SUCCESS,
                   {kReplanLine + "true"}},
        ReplanCase{"ResultNeverWrittenReplanLeftOut", kNeverWritten, "", NodeStatus::FAILURE, {}},
        ReplanCase{"ResultUnboundReplanTrue",
                   kUnbound,
                   "true",
                   NodeStatus::SUCCESS,
                   {kReplanLine + "true"}}),
    velmora::testing::CaseName());

// A bound global_replan entry holding true counts like the literal true.
TEST(NeedToGlobalPlanningEntry, ReadsTheReplanFlagFromABoundEntry) {
  DecisionTree tree;
  tree.blackboard()->set("replan", true);
  const DecisionTree::Tick tick =
      tree.tickLogged("<NeedToGlobalPlanning global_replan=\"{replan}\"/>");
  EXPECT_EQ(tick.status, NodeStatus::SUCCESS);
  EXPECT_THAT(tick.log, ElementsAre(kReplanLine + "true"));
}

// ---- IsSpinLocalPlanning ------------------------------------------------------------------

TEST(IsSpinLocalPlanning, SucceedsOnlyWhenTheResultAsksForASpin) {
  struct SpinCase {
    std::string name;
    LocalResultSource local_result;
    NodeStatus expected;
  };
  // Only is_spin decides; a replan request, an unwritten entry or no binding all fail, and none of
  // them logs.
  const std::vector<SpinCase> cases = {
      {"SpinAsked", entryHolding(resultWith(false, true)), NodeStatus::SUCCESS},
      {"OnlyReplanAsked", entryHolding(resultWith(true, false)), NodeStatus::FAILURE},
      {"NothingAsked", entryHolding(resultWith(false, false)), NodeStatus::FAILURE},
      {"NeverWritten", kNeverWritten, NodeStatus::FAILURE},
      {"Unbound", kUnbound, NodeStatus::FAILURE}};
  for (const SpinCase& spin : cases) {
    SCOPED_TRACE(spin.name);
    DecisionTree tree;
    spin.local_result.seed(*tree.blackboard());
    const DecisionTree::Tick tick =
        tree.tickLogged("<IsSpinLocalPlanning" + spin.local_result.attribute + "/>");
    EXPECT_EQ(tick.status, spin.expected);
    EXPECT_THAT(tick.log, IsEmpty());
  }
}

// ---- WayPointsPlanning --------------------------------------------------------------------

constexpr char kSendGoalLine[] = "[INFO] WayPointsPlanningAction sendGoal";
// Binds the goal input to {goal} and the output to {local_result} for the tests that read both
// back.
constexpr char kWayPointsTree[] =
    "<WayPointsPlanning current_goal=\"{goal}\" local_result=\"{local_result}\"/>";

TEST(WayPointsPlanning, PublishesTheGoalAsAOnePosePathAndClearsPathUpdated) {
  // Runs with path_updated true and false; either way the tick succeeds and leaves it false.
  for (const bool path_updated : {true, false}) {
    SCOPED_TRACE(path_updated);
    DecisionTree tree;
    tree.blackboard()->set("path_updated", path_updated);
    const PoseStamped goal = poseAt(1.0, 2.0, 7);
    tree.blackboard()->set("goal", goal);
    const DecisionTree::Tick tick = tree.tickLogged(kWayPointsTree);
    EXPECT_EQ(tick.status, NodeStatus::SUCCESS);
    EXPECT_THAT(tick.log, ElementsAre(kSendGoalLine));
    EXPECT_FALSE(tree.blackboard()->get<bool>("path_updated"));
    // The expected result is a default one whose path holds only the goal pose, stamp included, so
    // both flags come out false.
    LocalResult expected;
    expected.path.poses.push_back(goal);
    EXPECT_EQ(tree.blackboard()->get<LocalResult>("local_result"), expected);
  }
}

// With no goal binding the path still gets one pose, a default PoseStamped whose quaternion w is
// 1.0 as the message default gives.
TEST(WayPointsPlanning, UnboundGoalGivesOneDefaultPose) {
  DecisionTree tree;
  tree.blackboard()->set("path_updated", false);
  EXPECT_EQ(tree.tickLogged("<WayPointsPlanning local_result=\"{local_result}\"/>").status,
            NodeStatus::SUCCESS);
  const LocalResult result = tree.blackboard()->get<LocalResult>("local_result");
  ASSERT_EQ(result.path.poses.size(), 1u);
  EXPECT_EQ(result.path.poses[0], PoseStamped());
  EXPECT_EQ(result.path.poses[0].pose.orientation.w, 1.0);
}

// No port bound at all: the node still succeeds and still writes path_updated false.
TEST(WayPointsPlanning, UnboundResultStillClearsPathUpdated) {
  DecisionTree tree;
  tree.blackboard()->set("path_updated", true);
  EXPECT_EQ(tree.tickLogged("<WayPointsPlanning/>").status, NodeStatus::SUCCESS);
  EXPECT_FALSE(tree.blackboard()->get<bool>("path_updated"));
}

// path_updated is never set: the send-goal line is logged, then the read of path_updated throws,
// and local_result stays unwritten, so the result is written only after that read.
TEST(WayPointsPlanning, MissingPathUpdatedThrowsAfterTheLogLineAndPublishesNothing) {
  DecisionTree tree;
  tree.blackboard()->set("goal", poseAt(1.0, 2.0));
  tree.build(kWayPointsTree);
  std::string error;
  const auto lines = velmora::test::captureStdoutLines([&] {
    try {
      tree.tickOnce();
    } catch (const BT::RuntimeError& thrown) {
      error = thrown.what();
    }
  });
  EXPECT_EQ(error, "Blackboard::get() error. Missing key [path_updated]");
  EXPECT_THAT(logMessages(lines), ElementsAre(kSendGoalLine));
  EXPECT_TRUE(unwritten(*tree.blackboard(), "local_result"));
}

// Each case ticks WayPointsPlanning and then a decision inside a Sequence; the written result has
// both flags false, so only a forced replan succeeds.
TEST(WayPointsPlanning, DecisionsOnItsResultAskForNothingUnlessReplanIsForced) {
  struct FollowCase {
    std::string next;
    NodeStatus expected;
  };
  for (const FollowCase& follow :
       {FollowCase{"<NeedToGlobalPlanning local_result=\"{local_result}\"/>", NodeStatus::FAILURE},
        FollowCase{"<IsSpinLocalPlanning local_result=\"{local_result}\"/>", NodeStatus::FAILURE},
        FollowCase{"<NeedToGlobalPlanning local_result=\"{local_result}\" global_replan=\"true\"/>",
                   NodeStatus::SUCCESS}}) {
    SCOPED_TRACE(follow.next);
    DecisionTree tree;
    tree.blackboard()->set("path_updated", true);
    tree.blackboard()->set("goal", poseAt(1.0, 2.0));
    EXPECT_EQ(
        tree.tickLogged(std::string("<Sequence>") + kWayPointsTree + follow.next + "</Sequence>")
            .status,
        follow.expected);
  }
}

}  // namespace
