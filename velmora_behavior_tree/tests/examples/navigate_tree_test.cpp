// The plain navigation tree against the simulated robot: the road of a goal, and the recovery
// paths that failing servers send it down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "free_port.hpp"
#include "navigator_process.hpp"

namespace velmora::testing {
namespace {

// Each row gives the run's name, the tree file, the extra navigator arguments, the exit code the
// navigator must end with, and two lists of output text. The rows below use exit code 0 for a goal
// reached, 1 for a failed run and 3 when the tree cannot be built.
class NavigateTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(NavigateTree, RunsToItsExpectedEnd) {
  expectRun(GetParam());
}

TEST(NavigateTreeMonitored, RunsWithAGrootMonitorAttached) {
  // Two free ports, so the monitor does not clash with ports already taken on the machine. --groot
  // takes them as publisher,server, and the navigator must print them back in that order.
  const auto ports = freeTcpPorts(2);
  const std::string publisher = std::to_string(ports[0]);
  const std::string server = std::to_string(ports[1]);
  expectRun(TreeCase{
      "monitored_by_groot",
      "navigate.xml",
      {"--groot", publisher + "," + server},
      0,
      {"Navigator: Groot monitor on ports " + publisher + " and " + server, "Result is SUCCESS"},
      {"no Groot monitor"}});
}

// The motions of the three simulated recovery controllers, in the order the blocked-controller row
// expects them: back up 0.15 m, wait 0.30 s, spin 0.50 rad.
const std::vector<std::string> kRecoveryMotions = {"[sim straight_controller] backs up 0.15 m",
                                                   "[sim wait_controller] waits 0.30 s",
                                                   "[sim recovery_spin_controller] spins 0.50 rad"};

// Takes the first list by value and appends to that copy, so a row can join a literal list with
// entries of kRecoveryMotions.
std::vector<std::string> concat(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The plain road plans 10 poses from (0, 0) to (2, 1) and follows them at 2 m/s with no recovery.
// With --fail a simulated server misbehaves as told: an abort of control_to_goal is met by all
// three recovery motions and a new plan. Three rejections by global_planning outlast two back-ups
// and end in RUN_FAILED with exit code 1, never reaching control_to_goal. A silent planner with
// --server-timeout 300 times out on goal acceptance, and a gone controller stops the navigator
// with exit code 3 before any goal is sent.
INSTANTIATE_TEST_SUITE_P(
    Goals, NavigateTree,
    ::testing::Values(
        TreeCase{"plain_road",
                 "navigate.xml",
                 {},
                 0,
                 {"GlobalPlanningAction sendGoal",
                  "[sim global_planning] plans 10 poses from "
                  "(0.00, 0.00) to (2.00, 1.00)",
                  "GlobalPlanningAction::on_success", "[sim local_planning] hands out 10 poses",
                  "[sim control_to_goal] follows 10 poses to (2.00, 1.00) at 2.00 m/s",
                  "[sim control_to_goal] reached (2.00, 1.00)", "Result is SUCCESS",
                  "Navigator: run returned COMPLETED"},
                 {"[sim straight_controller]", "NeedToGlobalPlanning"}},
        TreeCase{
            "controller_blocked_once_recovers",
            "navigate.xml",
            {"--fail", "control_to_goal:abort"},
            0,
            concat({"blocked by an obstacle"}, {kRecoveryMotions[0], kRecoveryMotions[1],
                                                kRecoveryMotions[2], "[sim global_planning] plans",
                                                "[sim control_to_goal] reached (2.00, "
                                                "1.00)",
                                                "Result is SUCCESS"}),
            {}},
        TreeCase{"local_planner_asks_for_replan",
                 "navigate.xml",
                 {"--fail", "local_planning:abort"},
                 0,
                 {"[sim local_planning] cannot follow the plan (injected fault): asks for a "
                  "new global plan",
                  "LocalPlanningAction::on_aborted, request_to_global_planning is true",
                  "NeedToGlobalPlanning: Need to global planning, is_replan :false",
                  "[sim global_planning] plans", "[sim control_to_goal] reached (2.00, 1.00)",
                  "Result is SUCCESS"},
                 {"[sim straight_controller]"}},
        TreeCase{"silent_planner_times_out_then_recovers",
                 "navigate.xml",
                 {"--fail", "global_planning:silent", "--server-timeout", "300"},
                 0,
                 concat({"[sim global_planning] does not answer the goal request",
                         "Timed out while waiting for action server to acknowledge goal "
                         "request for 1 global_planning"},
                        {kRecoveryMotions[0], "[sim control_to_goal] reached (2.00, 1.00)",
                         "Result is SUCCESS"}),
                 {}},
        TreeCase{"planner_rejecting_beyond_the_budget_fails",
                 "navigate.xml",
                 {"--fail", "global_planning:reject:3"},
                 1,
                 concat({"[sim global_planning] rejects the goal (injected fault)",
                         "Goal was rejected by the action server"},
                        {kRecoveryMotions[0], kRecoveryMotions[0], "Result is FAILURE",
                         "Navigator: run returned RUN_FAILED"}),
                 {"[sim control_to_goal]"}},
        TreeCase{"log_level_option_silences_info_lines",
                 "navigate.xml",
                 {"--log-level", "warning"},
                 0,
                 {"[sim control_to_goal] reached (2.00, 1.00)"},
                 {"[INFO]"}},
        TreeCase{"missing_controller_stops_before_the_run",
                 "navigate.xml",
                 {"--fail", "control_to_goal:gone"},
                 3,
                 {"[sim control_to_goal] is gone (injected fault): not started",
                  "cannot build the tree from", "Action server control_to_goal not available"},
                 {"GlobalPlanningAction sendGoal"}}),
    treeCaseName);

}  // namespace
}  // namespace velmora::testing
