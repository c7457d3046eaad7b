// RecoveryStraight, RecoveryWait and RecoverySpin against simulated controllers, in trees built
// by the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "served_node.hpp"
#include "timed_out_goals.hpp"
#include "velmora_nav_protocol/action/controller.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Not;
using velmora::testing::LogLine;
using velmora::testing::LogLineMatching;
using velmora::testing::ServedNode;
using velmora_nav_protocol::action::Controller;
using Script = velmora::test::GoalScript<Controller>;
using Status = BT::NodeStatus;

// Tree ID, plugin library and default server name of one recovery kind.
struct Recovery {
  const char* id;
  const char* plugin;
  const char* server;
};

const Recovery kStraight{"RecoveryStraight", "plugin_recovery_straight", "straight_controller"};
const Recovery kWait{"RecoveryWait", "plugin_recovery_wait", "wait_controller"};
const Recovery kSpin{"RecoverySpin", "plugin_recovery_spin", "recovery_spin_controller"};

// A recovery node of the given kind, served by its default server; the blackboard holds the
// double `dist` = 0.15 for trees that bind a motion port to it.
class RecoveryNode : public ServedNode<Controller> {
 public:
  // The tree is built once in the constructor, so `attributes` fixes the ports for the node's
  // whole life.
  RecoveryNode(const Recovery& recovery, const std::string& attributes)
      : ServedNode<Controller>(recovery.plugin, recovery.server) {
    blackboard()->set<double>("dist", 0.15);
    build(std::string("<") + recovery.id + " " + attributes + "/>");
  }
};

// Goal fields use the message's own float and `uint32_t` types, so comparisons against converted
// port doubles are exact.
Controller::Goal goalWith(float straight_dist, float straight_speed, float spin_dist,
                          uint32_t wait_time) {
  Controller::Goal goal;
  goal.straight_dist = straight_dist;
  goal.straight_speed = straight_speed;
  goal.spin_dist = spin_dist;
  goal.wait_time = wait_time;
  return goal;
}

struct GoalCase {
  const char* name;
  Recovery recovery;
  const char* attributes;
  Controller::Goal goal;
  // Comparing on the argument text means "-2.5" and "0" must appear exactly as written in the
  // port.
  const char* warning;  // the WARN line's argument, or nullptr for no warning
};

TEST(RecoveryMotion, EachNodeFillsOnlyItsOwnMotionFields) {
  const std::vector<GoalCase> cases = {
      {"straight defaults", kStraight, "", goalWith(0.15f, 0.025f, 0, 0), nullptr},
      {"straight from an entry", kStraight, "straight_dist=\"{dist}\" straight_speed=\"0.5\"",
       goalWith(0.15f, 0.5f, 0, 0), nullptr},
      {"straight from text", kStraight, "straight_dist=\"0.15\"", goalWith(0.15f, 0.025f, 0, 0),
       nullptr},
      {"spin default", kSpin, "", goalWith(0, 0, 0.025f, 0), nullptr},
      {"spin from text", kSpin, "spin_dist=\"1.5\"", goalWith(0, 0, 1.5f, 0), nullptr},
      {"wait default", kWait, "", goalWith(0, 0, 0, 1000000), nullptr},
      {"wait fraction", kWait, "wait_duration=\"0.25\"", goalWith(0, 0, 0, 250000), nullptr},
      {"wait negative", kWait, "wait_duration=\"-2.5\"", goalWith(0, 0, 0, 2500000), "-2.5"},
      {"wait zero", kWait, "wait_duration=\"0\"", goalWith(0, 0, 0, 0), "0"},
      {"wait below a millionth", kWait, "wait_duration=\"0.0000005\"", goalWith(0, 0, 0, 0),
       nullptr},
      {"wait beyond 32 bits", kWait, "wait_duration=\"5000\"", goalWith(0, 0, 0, 4294967295u),
       nullptr},
      {"wait not a number", kWait, "wait_duration=\"nan\"", goalWith(0, 0, 0, 0), nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    RecoveryNode recovery(test.recovery, test.attributes);
    std::vector<std::string> lines;
    // Collects the log lines written during the run, for the warning checks below.
    EXPECT_EQ(recovery.runCapturing(lines), Status::SUCCESS);
    ASSERT_EQ(recovery.server().goals().size(), 1u);
    EXPECT_EQ(recovery.lastGoal(), test.goal);
    // Any WARN line with this prefix fails the cases that expect no warning.
    const auto warning = LogLineMatching("WARN", "Wait duration is negative or zero.*");
    if (test.warning != nullptr) {
      EXPECT_THAT(lines,
                  Contains(LogLine("WARN", std::string("Wait duration is negative or zero (") +
                                               test.warning + "). Setting to positive.")));
    } else {
      EXPECT_THAT(lines, Not(Contains(warning)));
    }
  }
}

// `controller_id` and `control_rate` pass through for every kind, while `target_yaw` stays 0 and
// `path` stays empty.
TEST(RecoveryMotion, ControllerPortsReachTheGoalOfEveryNode) {
  for (const auto& kind : {kStraight, kWait, kSpin}) {
    SCOPED_TRACE(kind.id);
    RecoveryNode recovery(kind, "controller_id=\"recovery\" control_rate=\"15\"");
    EXPECT_EQ(recovery.run(), Status::SUCCESS);
    EXPECT_EQ(recovery.lastGoal().controller_id, "recovery");
    EXPECT_EQ(recovery.lastGoal().control_rate, 15);
    EXPECT_EQ(recovery.lastGoal().target_yaw, 0.0f);
    EXPECT_TRUE(recovery.lastGoal().path.poses.empty());
  }
}

// `line` is the expected hook line. When `level` is null, it is a prefix that no captured line may
// contain.
struct OutcomeCase {
  Recovery recovery;
  Script script;
  Status status;
  const char* level;  // nullptr: the hook logs nothing
  const char* line;
};

// RecoveryWait's success logs no hook line, unlike the DEBUG lines of the other two. Every cancel
// still ends in SUCCESS.
TEST(RecoveryMotion, EachOutcomeLogsItsHookAndGivesItsStatus) {
  const std::vector<OutcomeCase> cases = {
      {kStraight, Script::succeed(), Status::SUCCESS, "DEBUG", "RecoveryStraight::on_success"},
      {kStraight, Script::abort(), Status::FAILURE, "INFO", "RecoveryStraight::on_aborted"},
      {kStraight, Script::cancel(), Status::SUCCESS, "INFO", "RecoveryStraight::on_cancelled"},
      {kWait, Script::succeed(), Status::SUCCESS, nullptr, "RecoveryWait::"},
      {kWait, Script::abort(), Status::FAILURE, "INFO", "RecoveryWait::on_aborted"},
      {kWait, Script::cancel(), Status::SUCCESS, "INFO", "RecoveryWait::on_cancelled"},
      {kSpin, Script::succeed(), Status::SUCCESS, "DEBUG", "RecoverySpin::on_success"},
      {kSpin, Script::abort(), Status::FAILURE, "INFO", "RecoverySpin::on_aborted"},
      {kSpin, Script::cancel(), Status::SUCCESS, "INFO", "RecoverySpin::on_cancelled"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.line);
    RecoveryNode recovery(test.recovery, "");
    recovery.server().push(test.script);
    std::vector<std::string> lines;
    EXPECT_EQ(recovery.runCapturing(lines), test.status);
    if (test.level != nullptr) {
      EXPECT_THAT(lines, Contains(LogLine(test.level, test.line)));
    } else {
      EXPECT_THAT(lines, Not(Contains(::testing::HasSubstr(test.line))));
    }
  }
}

// A timeout is reported through the `on_aborted` hook, the same hook a server abort uses.
TEST(RecoveryMotion, ExecTimeoutInSecondsCancelsAMotionThatRunsTooLong) {
  RecoveryNode recovery(kWait, "exec_timeout=\"1\"");
  recovery.server().set_default(Script::hold());
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> lines;
  EXPECT_EQ(recovery.runCapturing(lines), Status::FAILURE);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(recovery.server().wait_for_cancel_requests(1, 1s));
  EXPECT_THAT(lines, Contains(LogLine("INFO", "RecoveryWait::on_aborted")));
}

// Whatever the controller sends for a motion that the execution limit gave up on, each node
// reports the abort once and no later tick turns that goal's result into a status.
TEST(RecoveryMotionTimeOut, EachNodeAbortsOnceWhateverTheCancelBrings) {
  for (const Recovery& recovery : {kStraight, kWait, kSpin}) {
    SCOPED_TRACE(recovery.id);
    velmora::testing::TimedOutGoals<Controller> node(recovery.plugin, recovery.server);
    node.build(std::string("<") + recovery.id + " exec_timeout=\"1\"/>");
    // A default result is enough, since these nodes write no outputs from it.
    ASSERT_EQ(node.abortFirstGoal(Controller::Result()), Status::FAILURE);
    for (const auto& order : velmora::testing::timeOutCancelOrders()) {
      SCOPED_TRACE(order.name);
      // `hookLines` narrows the run's output to this node's hook lines. Exactly one `on_aborted`
      // line must remain for each cancel order.
      const auto run = node.runPastTheLimit(order.answer, Controller::Result());
      EXPECT_THAT(
          velmora::testing::hookLines(run.lines, recovery.id),
          ::testing::ElementsAre(LogLine("INFO", std::string(recovery.id) + "::on_aborted")));
    }
  }
}

}  // namespace
