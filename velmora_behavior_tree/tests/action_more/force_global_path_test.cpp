// GenerateForceGlobalPath against a simulated "force_global_path" server, in trees built by the
// engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lift_goal_checks.hpp"
#include "velmora_nav_protocol/action/force_global_path.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"

namespace {

using namespace std::chrono_literals;
using velmora::testing::pose;
using velmora::testing::ServedNode;
using velmora_nav_protocol::action::ForceGlobalPath;
using velmora_nav_protocol::action::GlobalPlanning_Result;
using Script = velmora::test::GoalScript<ForceGlobalPath>;
using Status = BT::NodeStatus;
using WallTime = std::chrono::system_clock::time_point;

// The plan has a stamp of 42 and its own text, so a published result differs from the seeded one
// field by field. `with_segments` false gives an empty segment list, which a success must still
// publish.
velmora_nav_protocol::msg::PlanSet generatedPlan(bool with_segments) {
  using velmora::testing::segment;
  auto plan = velmora::testing::plan(
      with_segments
          ? std::vector<velmora_nav_protocol::msg::PathSegment>{segment({pose(0, 0), pose(1, 0)}),
                                                                segment({pose(1, 1)})}
          : std::vector<velmora_nav_protocol::msg::PathSegment>{});
  plan.header.stamp.sec = 42;
  plan.text = "through the lift";
  return plan;
}

// `success` is set separately from the plan, so a goal can succeed on the server while reporting
// no path.
ForceGlobalPath::Result generated(bool success, bool with_segments) {
  ForceGlobalPath::Result result;
  result.success = success;
  result.plan = generatedPlan(with_segments);
  return result;
}

// The plan in the form of a global planning result: its text twice, everything else default.
GlobalPlanning_Result publishedAs(const velmora_nav_protocol::msg::PlanSet& plan) {
  // The tests compare `global_result` with this value whole. A publish therefore has to reset
  // `err_code` and `origin_zones` to their defaults rather than keep the seeded ones.
  GlobalPlanning_Result published;
  published.plan = plan;
  published.plan_text = plan.text;
  return published;
}

// Non-default `plan_text`, `err_code` 7 and one origin zone, so any write to `global_result`, even
// of a default value, is visible.
GlobalPlanning_Result untouchedGlobalResult() {
  GlobalPlanning_Result before;
  before.plan_text = "planned before";
  before.err_code = 7;
  before.origin_zones.resize(1);
  return before;
}

class ForcedPath : public ServedNode<ForceGlobalPath> {
 public:
  ForcedPath() : ServedNode<ForceGlobalPath>("plugin_force_global_path", "force_global_path") {
    // `path_updated` starts false, so only a write by the node can make it true.
    blackboard()->set("global_result", untouchedGlobalResult());
    blackboard()->set<bool>("path_updated", false);
  }
};

// `bound` says whether `global_result` is mapped in the tree, and `path_updated` is its expected
// value after the run.
struct OutcomeCase {
  const char* name;
  Script script;
  bool bound;
  Status status;
  bool published;  // global_result holds the generated plan
  bool path_updated;
};

// A path is published only when it is bound and succeeds with `success` true. With the output
// unbound, `path_updated` still becomes true. `success` false or an abort gives FAILURE with
// nothing written, and a cancel gives SUCCESS with nothing written.
TEST(GenerateForceGlobalPath, OutcomeDecidesWhatIsPublished) {
  const std::vector<OutcomeCase> cases = {
      {"path", Script::succeed(generated(true, true)), true, Status::SUCCESS, true, true},
      {"path without segments", Script::succeed(generated(true, false)), true, Status::SUCCESS,
       true, true},
      {"path, output unbound", Script::succeed(generated(true, true)), false, Status::SUCCESS,
       false, true},
      {"no path", Script::succeed(generated(false, true)), true, Status::FAILURE, false, false},
      {"aborted", Script::abort(generated(true, true)), true, Status::FAILURE, false, false},
      {"canceled", Script::cancel(), true, Status::SUCCESS, false, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ForcedPath forced;
    forced.server().push(test.script);
    forced.build(test.bound ? "<GenerateForceGlobalPath global_result=\"{global_result}\"/>"
                            : "<GenerateForceGlobalPath/>");
    EXPECT_EQ(forced.run(), test.status);
    // For the cancel case `published` is false, so the empty scripted result is never used as the
    // expectation.
    EXPECT_EQ(forced.entry("global_result", GlobalPlanning_Result()),
              test.published ? publishedAs(test.script.result.plan) : untouchedGlobalResult());
    EXPECT_EQ(forced.entry<bool>("path_updated", false), test.path_updated);
  }
}

// Each tick restarts the window, also the tick on which the result arrives.
TEST(GenerateForceGlobalPath, RetryStartTimeIsRestartedOnEveryTick) {
  ForcedPath forced;
  // The 150 ms delay makes the node tick several times while RUNNING before the result arrives.
  forced.server().push(Script::succeed(generated(true, true)).after(150ms));
  forced.build("<GenerateForceGlobalPath/>");
  // Starts at the clock's epoch, so the first written value always passes the strictly-greater
  // check.
  WallTime previous{};
  Status status = Status::RUNNING;
  int ticks = 0;
  // The 200-tick cap, at about 5 ms apart, bounds the loop if the goal never finishes.
  while (status == Status::RUNNING && ticks < 200) {
    const auto before = std::chrono::system_clock::now();
    status = forced.tick();
    const auto written = forced.entry("retry_start_time", WallTime{});
    // No earlier than the tick's start shows the value was written during this tick. Strictly
    // later than the previous value shows it was rewritten rather than kept.
    EXPECT_GE(written, before);
    EXPECT_GT(written, previous);
    previous = written;
    ++ticks;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(status, Status::SUCCESS);
  // At least one RUNNING tick must precede the SUCCESS tick, or the check would cover only the
  // finishing tick.
  EXPECT_GE(ticks, 2);
}

TEST(GenerateForceGlobalPath, SendsTheFirstDestinationAndKeepsItWhenNoneIsGiven) {
  ForcedPath forced;
  // The helper sends three goals: a default pose, then (4, 5) with a second pose ignored, then (4,
  // 5) again from an empty list.
  velmora::testing::expectDestinationRemembered(
      forced, "<GenerateForceGlobalPath goal_poses=\"{goal_poses}\"/>");
}

TEST(GenerateForceGlobalPath, LiftFrameOnceGivenStaysInEveryGoal) {
  ForcedPath forced;
  velmora::testing::expectLiftFrameRemembered(forced,
                                              "<GenerateForceGlobalPath lift_frame=\"{frame}\"/>");
}

// No `lift_frame` port is mapped, so both goals must carry a polygon with no points.
TEST(GenerateForceGlobalPath, WithoutLiftFrameEveryGoalCarriesAnEmptyPolygon) {
  ForcedPath forced;
  forced.build("<GenerateForceGlobalPath/>");
  forced.run();
  forced.runAgain();
  for (const auto& goal : forced.server().goals()) {
    EXPECT_TRUE(goal.lift_polygon.points.empty());
  }
  // Checks the count, so the loop above cannot pass by running over zero goals.
  EXPECT_EQ(forced.server().goals().size(), 2u);
}

TEST(GenerateForceGlobalPath, LogsItsSendGoalLineOnEveryTick) {
  ForcedPath forced;
  // The helper holds the goal, ticks three times, and counts exactly three INFO lines with this
  // text.
  velmora::testing::expectSendGoalLineOnEveryTick(forced, "<GenerateForceGlobalPath/>",
                                                  "GenerateForceGlobalPath sendGoal");
}

}  // namespace
