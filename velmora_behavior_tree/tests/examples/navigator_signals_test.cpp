// How a running task ends from the outside: SIGINT stops and halts it, the cancel deadline
// cancels it, SIGUSR1 pauses it; bad command lines never start it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator_process.hpp"

namespace velmora::testing {
namespace {

// A goal far enough away that the robot is still driving when the test steps in.
const std::vector<std::string> kLongDrive =
    inProcess({"--tree", treeFile("navigate.xml"), "--goal", "40,0"});

// This serves as the SignalWhen predicate. runProgram calls it after each poll round with all
// output read so far, so the signal goes out in the first round after the control server's follow
// line has arrived.
bool controllerIsDriving(const std::string& output) {
  return output.find("[sim control_to_goal] follows") != std::string::npos;
}

// The signal lands while control_to_goal is following. The expected sequence is the server
// cancelling on request, the run returning COMPLETED, and then the stop message, with exit code 0
// even though the goal was cut short.
TEST(NavigatorSignals, SigintHaltsTheRunningGoalAndExitsZero) {
  const ProgramRun run = runNavigator(kLongDrive, {{controllerIsDriving, SIGINT}});

  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(firstOutOfOrder(run.output, {"[sim control_to_goal] follows",
                                         "[sim control_to_goal] cancels the goal on request",
                                         "Navigator: run returned COMPLETED", "stopped by signal"}),
            "")
      << run.output;
  // Neither a result line nor a "reached" line may appear, so the halt has to come before the
  // robot gets to 40,0.
  EXPECT_EQ(run.output.find("Result is"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("reached"), std::string::npos) << run.output;
}

// SIGTERM is checked only for exit code 0 and the cancel line, not the full ordered sequence of
// the SIGINT case.
TEST(NavigatorSignals, SigtermStopsLikeSigint) {
  const ProgramRun run = runNavigator(kLongDrive, {{controllerIsDriving, SIGTERM}});

  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[sim control_to_goal] cancels the goal on request"), std::string::npos)
      << run.output;
}

// There is no signal plan here: the --cancel-after option alone has to end the run. Its exit code
// 2 sets it apart from the signal stop's 0 and from the bad command line's 3.
TEST(NavigatorSignals, CancelDeadlineCancelsWithExitTwo) {
  // This copies kLongDrive, so the list shared by the other tests keeps its arguments.
  std::vector<std::string> arguments = kLongDrive;
  arguments.insert(arguments.end(), {"--cancel-after", "1"});

  const ProgramRun run = runNavigator(arguments);

  EXPECT_EQ(run.exit_code, 2) << run.output;
  EXPECT_EQ(firstOutOfOrder(run.output, {"Navigator: 1 s have passed, cancelling the task",
                                         "[sim control_to_goal] cancels the goal on request",
                                         "[BehaviorTreeEngine::run] BtStatus::CANCELED",
                                         "Navigator: run returned CANCELED"}),
            "")
      << run.output;
}

// Two SIGUSR1 go out in turn: the first once the planner's goal has been sent, the second once the
// pause has lasted over a second. The expected output treats the first as pausing and the second
// as resuming.
TEST(NavigatorSignals, SigusrOnePausesAndResumesTheTree) {
  // seen captures text by value, so each predicate it returns keeps its own copy after seen's call
  // has ended.
  const auto seen = [](const std::string& text) {
    return [text](const std::string& output) { return output.find(text) != std::string::npos; };
  };
  // max() marks that no pause has been seen yet; while it holds, now() - paused_at is negative and
  // the check at the end stays false.
  auto paused_at = std::chrono::steady_clock::time_point::max();
  // paused_at is captured by reference, so the first poll round that sees "Navigator: paused"
  // stores its time, and later calls keep that time.
  const auto paused_for_a_second = [&](const std::string& output) {
    if (paused_at == std::chrono::steady_clock::time_point::max() &&
        seen("Navigator: paused")(output)) {
      paused_at = std::chrono::steady_clock::now();
    }
    return std::chrono::steady_clock::now() - paused_at > std::chrono::seconds(1);
  };

  const ProgramRun run = runNavigator(
      inProcess({"--tree", treeFile("navigate.xml"), "--speed", "2"}),
      {{seen("GlobalPlanningAction sendGoal"), SIGUSR1}, {paused_for_a_second, SIGUSR1}});

  EXPECT_EQ(run.exit_code, 0) << run.output;
  // ASSERT stops the test here if either line is missing, so the find and substr below are used
  // only when both exist.
  ASSERT_EQ(
      firstOutOfOrder(run.output, {"Navigator: paused", "Navigator: resumed", "Result is SUCCESS"}),
      "")
      << run.output;
  // Nothing of the tree logs while it is paused: it is not ticked.
  const size_t pause = run.output.find("Navigator: paused");
  // The slice runs from the paused line up to the resumed line. For example, paused at offset 500
  // and resumed at 620 gives 120 characters to search.
  const std::string while_paused =
      run.output.substr(pause, run.output.find("Navigator: resumed") - pause);
  // A sendGoal in this slice would mean a tree node ran while paused.
  EXPECT_EQ(while_paused.find("sendGoal"), std::string::npos) << while_paused;
}

// Holds one rejected command line and the text its output must contain.
struct BadCommandLine {
  std::vector<std::string> arguments;
  std::string message;
};

// Each case must exit with code 3 and name its problem. The cases cover malformed and out-of-range
// numbers, an unknown server and option, an unreadable tree file, and two option clashes.
TEST(NavigatorCommandLine, BadInputNamesTheProblemAndExitsThree) {
  const std::vector<BadCommandLine> cases = {
      {{"--goal", "1;2"}, "--goal: '1' is not x,y or x,y,yaw"},
      {{"--goal", "1e9,0"}, "--goal x: '1e9' is not a number from -10000 to 10000"},
      {{"--speed", "1e-9"}, "--speed: '1e-9' is not a number from 0.01 to 10"},
      {{"--cancel-after", "1e10"}, "--cancel-after: '1e10' is not a number from 0 to 86400"},
      {{"--fail", "planner:abort"}, "--fail: unknown server 'planner'"},
      {{"--tree", "/nonexistent/tree.xml"}, "cannot build the tree from /nonexistent/tree.xml"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--external-servers", "--fail", "control_to_goal:abort"},
       "--fail: the simulated servers are not started here with --external-servers; give it to "
       "velmora_sim_robot"},
      {{"--in-process-servers", "--external-servers"},
       "--external-servers and --in-process-servers exclude each other"},
  };
  for (const auto& bad : cases) {
    const ProgramRun run = runNavigator(bad.arguments);
    EXPECT_EQ(run.exit_code, 3) << run.output;
    // The message is matched as a substring, so text around it on the same line does not matter.
    EXPECT_NE(run.output.find(bad.message), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace velmora::testing
