// The simulated servers in a process of their own, and a navigator that expects its servers
// from another process: velmora_sim_robot comes up, says so and stops cleanly on a signal; the
// navigator never starts the simulation itself then, and without servers it does not start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator_process.hpp"

namespace velmora::testing {
namespace {

ProgramRun runSimRobot(const std::vector<std::string>& arguments, const SignalPlan& signals = {}) {
  return runProgram(VELMORA_SIM_ROBOT, arguments, signals);
}

bool serversReady(const std::string& output) {
  return output.find("[sim] servers ready:") != std::string::npos &&
         output.find('\n', output.find("[sim] servers ready:")) != std::string::npos;
}

struct StopCase {
  std::vector<std::string> arguments;
  int signal;
  std::string signal_name;
  std::string ready_line;
};

TEST(SimRobotProcess, AnnouncesItsServersAndStopsCleanlyOnSignal) {
  const std::string all_servers =
      "global_planning, local_planning, control_to_goal, spin_controller, straight_controller, "
      "wait_controller, recovery_spin_controller, is_global_free, is_fuzzy_global_free, "
      "force_global_path, crop_path_pose, map_mark, controller_params\n";
  const std::vector<StopCase> cases = {
      {{}, SIGTERM, "SIGTERM", "[sim] servers ready: " + all_servers},
      {{"--speed", "2", "--server-timeout", "300"},
       SIGINT,
       "SIGINT",
       "[sim] servers ready: " + all_servers},
      {{"--fail", "control_to_goal:gone,map_mark:silent"},
       SIGTERM,
       "SIGTERM",
       "[sim] servers ready: global_planning, local_planning, spin_controller,"},
  };
  for (const auto& stop : cases) {
    const ProgramRun run = runSimRobot(stop.arguments, {{serversReady, stop.signal}});

    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(firstOutOfOrder(run.output, {stop.ready_line,
                                           "[sim] " + stop.signal_name + ": stopping the servers",
                                           "[sim] stopped\n"}),
              "")
        << run.output;
  }
}

TEST(SimRobotProcess, BadCommandLineNamesTheProblemAndExitsThree) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--goal", "1,2"}, "velmora_sim_robot: unknown option '--goal'"},
      {{"--fail", "planner:abort"}, "velmora_sim_robot: --fail: unknown server 'planner'"},
      {{"--speed", "1e308"}, "velmora_sim_robot: --speed: '1e308' is not a number from 0.01 to 10"},
  };
  for (const auto& [arguments, message] : cases) {
    const ProgramRun run = runSimRobot(arguments);

    EXPECT_EQ(run.exit_code, 3) << run.output;
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[sim] servers ready"), std::string::npos) << run.output;
  }
}

// Nothing serves this navigator: with the bundled layer nothing crosses processes, and a real
// ROS 2 test run keeps each test on a domain of its own. The hint says which of the two it is.
#if VELMORA_ROS_WITHIN_ONE_PROCESS
constexpr char kMissingServerHint[] =
    "(this build's ROS 2 layer reaches servers only inside its own process: no other process,\n"
    "  velmora_sim_robot included, can serve it; use --in-process-servers";
#else
constexpr char kMissingServerHint[] =
    "(with --external-servers the robot's servers must already run, for example in "
    "velmora_sim_robot)";
#endif
TEST(NavigatorExternalServers, WithoutServersStopsBeforeTheRunWithExitThree) {
  const ProgramRun run = runNavigator({"--external-servers", "--tree", treeFile("navigate.xml")});

  EXPECT_EQ(run.exit_code, 3) << run.output;
  EXPECT_EQ(
      firstOutOfOrder(run.output,
                      {"Navigator: using the servers of another process",
                       "\"global_planning\" action server not available after waiting for 1 s",
                       "cannot build the tree from", "Action server global_planning not available",
                       kMissingServerHint}),
      "")
      << run.output;
  EXPECT_EQ(run.output.find("[sim "), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("GlobalPlanningAction sendGoal"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace velmora::testing
