// The navigator's command line: what each option sets, and the messages for bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "navigator_options.hpp"

namespace velmora::demo {
namespace {

// Every test parses through here with "default.xml" as the tree file, which is what the defaults
// test expects back when --tree is absent.
NavigatorOptions parse(const std::vector<std::string>& arguments) {
  return parseNavigatorOptions(arguments, "default.xml");
}

TEST(NavigatorOptions, DefaultsDriveTheNavigationTreeToTwoOne) {
  // No arguments give one goal at (2, 1), run mode 0, no faults, no Groot monitor, no cancel
  // timer, a 1000 ms wait for servers and the build's default server placement.
  const NavigatorOptions options = parse({});
  EXPECT_EQ(options.tree_file, "default.xml");
  ASSERT_EQ(options.goals.size(), 1u);
  EXPECT_DOUBLE_EQ(options.goals[0].x, 2.0);
  EXPECT_DOUBLE_EQ(options.goals[0].y, 1.0);
  EXPECT_EQ(options.run_mode, 0);
  EXPECT_TRUE(options.faults.empty());
  EXPECT_FALSE(options.groot_ports.has_value());
  EXPECT_FALSE(options.cancel_after_seconds.has_value());
  EXPECT_EQ(options.server_timeout, std::chrono::milliseconds(1000));
  EXPECT_EQ(options.servers, defaultServerPlacement());
}

// Every option is given in one call, so a field that its option failed to set shows up here.
TEST(NavigatorOptions, EveryOptionReachesItsField) {
  // Goals are split on ';' and each goal's numbers on ','. Faults are split on ',' and each fault
  // is server:mode, with an optional count after a second ':'.
  const NavigatorOptions options = parse({"--tree",
                                          "lift.xml",
                                          "--goal",
                                          "1.5,-2,0.7;3,4",
                                          "--run-mode",
                                          "102",
                                          "--speed",
                                          "0.5",
                                          "--groot",
                                          "1666,1667",
                                          "--log-level",
                                          "debug",
                                          "--journal",
                                          "--cancel-after",
                                          "2.5",
                                          "--server-timeout",
                                          "300",
                                          "--fail",
                                          "map_mark:silent:2,control_to_goal:gone",
                                          "--in-process-servers"});
  EXPECT_EQ(options.tree_file, "lift.xml");
  ASSERT_EQ(options.goals.size(), 2u);
  EXPECT_DOUBLE_EQ(options.goals[0].x, 1.5);
  EXPECT_DOUBLE_EQ(options.goals[0].y, -2.0);
  EXPECT_DOUBLE_EQ(options.goals[0].yaw, 0.7);
  // The second goal, given as x,y only, gets yaw 0.
  EXPECT_DOUBLE_EQ(options.goals[1].yaw, 0.0);
  EXPECT_EQ(options.run_mode, 102);
  EXPECT_DOUBLE_EQ(options.speed, 0.5);
  ASSERT_TRUE(options.groot_ports.has_value());
  EXPECT_EQ(options.groot_ports->first, 1666);
  EXPECT_EQ(options.groot_ports->second, 1667);
  EXPECT_EQ(options.log_level, "debug");
  EXPECT_TRUE(options.journal);
  EXPECT_DOUBLE_EQ(options.cancel_after_seconds.value_or(0.0), 2.5);
  EXPECT_EQ(options.server_timeout, std::chrono::milliseconds(300));
  ASSERT_EQ(options.faults.size(), 2u);
  EXPECT_EQ(options.faults.at("map_mark").kind, FaultKind::Silent);
  EXPECT_EQ(options.faults.at("map_mark").count, 2);
  EXPECT_EQ(options.faults.at("control_to_goal").kind, FaultKind::Gone);
  EXPECT_EQ(options.servers, ServerPlacement::InProcess);
}

TEST(NavigatorOptions, FaultCountDefaultsToOneGoal) {
  // A fault given as server:mode alone gets count 1.
  const FaultPlan plan = parseFaultPlan("global_planning:abort,spin_controller:reject");
  EXPECT_EQ(plan.at("global_planning").kind, FaultKind::Abort);
  EXPECT_EQ(plan.at("global_planning").count, 1);
  EXPECT_EQ(plan.at("spin_controller").kind, FaultKind::Reject);
}

TEST(NavigatorOptions, BadInputIsRejectedWithAMessageNamingIt) {
  // Each pair is an argument list and a piece of the message it must raise. Only containment is
  // checked, so the message may carry more text around it. The edge cases include an empty goal
  // after a trailing ';', 'nan' and '-inf' refused as numbers, a yaw of 7 beyond 2pi, and a port
  // of 70000. They also include a count of 0, a count on a gone server, --fail together with
  // --external-servers, and the two placement flags together.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--goal", "1"}, "--goal: '1' is not x,y or x,y,yaw"},
      {{"--goal", "1,2,3,4"}, "--goal: '1,2,3,4' is not x,y or x,y,yaw"},
      {{"--goal", "1,north"}, "--goal y: 'north' is not a number"},
      {{"--goal", "1,2;"}, "--goal: '' is not x,y or x,y,yaw"},
      {{"--goal", "nan,1"}, "--goal x: 'nan' is not a number"},
      {{"--goal", "1e9,0"}, "--goal x: '1e9' is not a number from -10000 to 10000"},
      {{"--goal", "0,-10000.5"}, "--goal y: '-10000.5' is not a number from -10000 to 10000"},
      {{"--goal", "1,2,7"}, "--goal yaw: '7' is not a number from -2pi to 2pi"},
      {{"--goal", "1,2,-inf"}, "--goal yaw: '-inf' is not a number from -2pi to 2pi"},
      {{"--speed", "0"}, "--speed: '0' is not a number from 0.01 to 10"},
      {{"--speed", "1e-9"}, "--speed: '1e-9' is not a number from 0.01 to 10"},
      {{"--speed", "1e308"}, "--speed: '1e308' is not a number from 0.01 to 10"},
      {{"--run-mode", "1.5"}, "--run-mode: '1.5' is not a whole number from 0 to 100000"},
      {{"--groot", "1666"}, "--groot: '1666' is not PUBLISHER_PORT,SERVER_PORT"},
      {{"--groot", "1666,70000"}, "--groot server port: '70000' is not a whole number"},
      {{"--log-level", "verbose"}, "--log-level: unknown level 'verbose'"},
      {{"--cancel-after", "-1"}, "--cancel-after: '-1' is not a number from 0 to 86400"},
      {{"--cancel-after", "1e10"}, "--cancel-after: '1e10' is not a number from 0 to 86400"},
      {{"--server-timeout", "5"}, "--server-timeout: '5' is not a whole number from 10"},
      {{"--fail", "global_planning"}, "--fail: 'global_planning' is not server:mode[:count]"},
      {{"--fail", "planner:abort"}, "--fail: unknown server 'planner'"},
      {{"--fail", "map_mark:explode"}, "--fail: unknown mode 'explode'"},
      {{"--fail", "map_mark:abort:0"}, "--fail count: '0' is not a whole number from 1"},
      {{"--fail", "map_mark:gone:2"}, "a gone server takes no count"},
      {{"--tree"}, "--tree: a value is missing"},
      {{"--verbose"}, "unknown option '--verbose'"},
      {{"--fail", "map_mark:abort", "--external-servers"},
       "--fail: the simulated servers are not started here with --external-servers; give it to "
       "velmora_sim_robot"},
      {{"--external-servers", "--in-process-servers"},
       "--external-servers and --in-process-servers exclude each other"},
  };
  for (const auto& [arguments, message] : cases) {
    try {
      parse(arguments);
      // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases. The first and last
      // arguments identify the case.
      ADD_FAILURE() << "accepted: " << arguments.front() << " " << arguments.back();
    } catch (const std::invalid_argument& error) {
      // Any exception other than std::invalid_argument escapes the loop and fails the whole test.
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
          << "got: " << error.what() << "\nwanted: " << message;
    }
  }
}

TEST(NavigatorOptions, NumbersOnTheEdgeOfTheirRangeAreTaken) {
  // Bounds are inclusive: ±10000 m and ±6.28 rad, just inside 2pi of about 6.2832, are taken, as
  // are a speed of 0.01 and a cancel time of 0.
  const NavigatorOptions options = parse(
      {"--goal", "10000,-10000,-6.28;-10000,10000,6.28", "--speed", "0.01", "--cancel-after", "0"});
  ASSERT_EQ(options.goals.size(), 2u);
  EXPECT_DOUBLE_EQ(options.goals[0].x, 10000.0);
  EXPECT_DOUBLE_EQ(options.goals[1].y, 10000.0);
  EXPECT_DOUBLE_EQ(options.speed, 0.01);
  // The -1.0 fallback makes an unset optional fail this check instead of passing as 0.
  EXPECT_DOUBLE_EQ(options.cancel_after_seconds.value_or(-1.0), 0.0);
  // The upper ends, speed 10 and cancel time 86400, are taken too.
  EXPECT_DOUBLE_EQ(parse({"--speed", "10", "--cancel-after", "86400"}).speed, 10.0);
}

// The two placement flags override the build's default in either direction.
TEST(NavigatorOptions, ServerPlacementFlagsOverrideTheBuildDefault) {
  const NavigatorOptions external =
      parse({"--external-servers", "--speed", "0.5", "--server-timeout", "300"});
  EXPECT_EQ(external.servers, ServerPlacement::External);
  // The speed limit and the acceptance wait are the navigator's own: they stay.
  EXPECT_DOUBLE_EQ(external.speed, 0.5);
  EXPECT_EQ(external.server_timeout, std::chrono::milliseconds(300));

  // --fail is accepted with --in-process-servers, unlike with --external-servers in the bad-input
  // cases, and its fault is kept.
  const NavigatorOptions in_process = parse({"--fail", "map_mark:abort", "--in-process-servers"});
  EXPECT_EQ(in_process.servers, ServerPlacement::InProcess);
  EXPECT_EQ(in_process.faults.at("map_mark").kind, FaultKind::Abort);
}

TEST(SimRobotOptions, EveryOptionReachesTheSimulation) {
  // The simulated robot takes speed, server timeout and faults into its settings. --help sets help
  // without any other argument.
  const SimRobotOptions options = parseSimRobotOptions(
      {"--speed", "0.5", "--server-timeout", "300", "--fail", "map_mark:silent:2"});
  EXPECT_DOUBLE_EQ(options.settings.speed, 0.5);
  EXPECT_EQ(options.settings.server_timeout, std::chrono::milliseconds(300));
  EXPECT_EQ(options.settings.faults.at("map_mark").kind, FaultKind::Silent);
  EXPECT_EQ(options.settings.faults.at("map_mark").count, 2);
  EXPECT_FALSE(options.help);
  EXPECT_TRUE(parseSimRobotOptions({"--help"}).help);

  EXPECT_DOUBLE_EQ(parseSimRobotOptions({"--speed", "10"}).settings.speed, 10.0);
  // The simulated robot applies the same 0.01 to 10 speed range. Here the whole message must match
  // exactly, not just contain the text.
  for (const std::string speed : {"0", "10.5", "1e308", "nan"}) {
    try {
      parseSimRobotOptions({"--speed", speed});
      ADD_FAILURE() << "accepted --speed " << speed;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), "--speed: '" + speed + "' is not a number from 0.01 to 10");
    }
  }

  // The navigator's own options are no business of the servers.
  for (const std::string option : {"--goal", "--tree", "--external-servers"}) {
    // Each navigator-only option is refused with std::invalid_argument, whatever value follows it.
    EXPECT_THROW(parseSimRobotOptions({option, "x"}), std::invalid_argument) << option;
  }
}

TEST(SimRobotOptions, GoneServersAreLeftOutOfTheStartedOnes) {
  // map_mark is gone and left out, while the aborting global_planning is still started, so the
  // list loses exactly one name.
  const auto started = startedServerNames(parseFaultPlan("map_mark:gone,global_planning:abort"));
  EXPECT_EQ(started.size(), simulatedServerNames().size() - 1);
  EXPECT_EQ(std::count(started.begin(), started.end(), "map_mark"), 0);
  EXPECT_EQ(started.front(), "global_planning");
}

TEST(NavigatorOptions, HelpGivesTheRangeOfEveryNumber) {
  // The ranges named here must appear in the navigator's usage text, so a change to one of these
  // bounds also calls for a change to the help.
  for (const std::string range : {"-10000 to 10000", "-2pi to 2pi", "0 to 100000", "0.01 to 10",
                                  "0 to 86400", "10 to 60000", "1 to 65535", "1 to 1000000"}) {
    EXPECT_NE(usageText().find(range), std::string::npos) << range;
  }
  // The simulated robot's usage carries its own set of ranges, several of them shared with the
  // navigator's.
  for (const std::string range : {"0.01 to 10", "1 to 1000000", "10 to 60000", "-10000 to 10000 m",
                                  "30000 m or 200000 poses"}) {
    EXPECT_NE(simRobotUsageText().find(range), std::string::npos) << range;
  }
}

TEST(NavigatorOptions, HelpIsRecognisedAndNamesEveryServer) {
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"-h"}).help);
  // Every name from simulatedServerNames must appear in both usage texts, so a server added to
  // that list needs a line in each help.
  for (const auto& server : simulatedServerNames()) {
    EXPECT_NE(usageText().find(server), std::string::npos) << server;
    EXPECT_NE(simRobotUsageText().find(server), std::string::npos) << server;
  }
}

}  // namespace
}  // namespace velmora::demo
