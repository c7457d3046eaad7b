// Plugin loading, tree creation, haltAllActions, status texts and the cycle grid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log_capture.hpp"
#include "run_loop_fixture.hpp"

namespace velmora::testing {
namespace {

using behavior_tree::BehaviorTreeEngine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Throws as soon as any library fails to load, even after an earlier one loaded. The message names
// the file as lib<name>.so.
TEST(PluginLoadingTest, MissingLibraryLeavesTheConstructor) {
  EXPECT_THROW(BehaviorTreeEngine({"plugin_test_scripted_action", "plugin_test_missing"}),
               BT::RuntimeError);
  EXPECT_THAT(thrownMessage([] { BehaviorTreeEngine engine({"plugin_test_missing"}); }),
              StartsWith("Could not load library: libplugin_test_missing.so"));
}

TEST(PluginLoadingTest, EveryPluginIsRegisteredInTurn) {
  // The third name registers ScriptedAction a second time: all three were loaded in order.
  EXPECT_EQ(
      thrownMessage([] {
        // Registering an ID a second time throws. That error can only come from the third name, so
        // the first two must have loaded before it.
        BehaviorTreeEngine engine({"plugin_test_scripted_action", "plugin_test_traced_sequence",
                                   "plugin_test_scripted_action"});
      }),
      "ID [ScriptedAction] already registered");
}

TEST(PluginLoadingTest, LibraryWithoutEntryPointRegistersNothing) {
  ensureRclcppInitialised();
  std::unique_ptr<BehaviorTreeEngine> engine;
  // A missing entry point is only printed to stdout, not thrown, so the engine is still built. The
  // captured line is the only sign, and the tree below then fails because nothing was registered.
  const auto lines = velmora::test::captureStdoutLines([&] {
    engine = std::make_unique<BehaviorTreeEngine>(std::vector<std::string>{"plugin_test_no_entry"});
  });
  EXPECT_THAT(lines, ElementsAre("ERROR loading library [libplugin_test_no_entry.so]: can't find "
                                 "symbol [BT_RegisterNodesFromPlugin]"));
  EXPECT_THAT(thrownMessage([&] {
                engine->createTreeFromText(wrapInMainTree("<ScriptedAction/>"),
                                           BT::Blackboard::create());
              }),
              HasSubstr("Node not recognized: ScriptedAction"));
}

TEST(TreeCreationTest, BuildsFromTextAndFromFile) {
  TreeFixture fixture(kTestPlugins);
  const std::string xml = wrapInMainTree("<ScriptedAction script=\"SUCCESS\"/>");
  BT::Tree from_text = fixture.engine().createTreeFromText(xml, fixture.blackboard());
  EXPECT_EQ(from_text.tickRoot(), BT::NodeStatus::SUCCESS);

  // The file is removed right after building and before the tick, so the tick does not need the
  // file.
  const std::string path = "./engine_test_tree_" + std::to_string(::getpid()) + ".xml";
  std::ofstream(path) << xml;
  BT::Tree from_file = fixture.engine().createTreeFromFile(path, fixture.blackboard());
  std::remove(path.c_str());
  EXPECT_EQ(from_file.tickRoot(), BT::NodeStatus::SUCCESS);
}

// Makes a fresh folder the working directory for the test's scope; the folder goes with it.
class ScopedWorkingFolder {
 public:
  // Saves the current directory before switching to the new folder, so the destructor can return
  // to it.
  ScopedWorkingFolder()
      : previous_(std::filesystem::current_path()),
        folder_(std::filesystem::temp_directory_path() /
                ("engine_test_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  // Switches back to the saved directory first, so the folder is no longer the working directory
  // when it is removed.
  ~ScopedWorkingFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  // Copying is deleted so that two objects never restore and remove the same folder.
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

TEST(TreeCreationTest, FileNamedWithoutAFolderIsReadFromTheWorkingDirectory) {
  TreeFixture fixture(kTestPlugins);
  ScopedWorkingFolder working_folder;
  // The include is found beside the tree that names it, which is the working directory.
  std::ofstream("tree.xml") << R"(<root main_tree_to_execute="MainTree">
                                   <include path="leaf.xml"/>
                                   <BehaviorTree ID="MainTree"><SubTree ID="Leaf"/></BehaviorTree>
                                 </root>)";
  std::ofstream("leaf.xml") << R"(<root><BehaviorTree ID="Leaf">
                                   <ScriptedAction script="SUCCESS"/>
                                 </BehaviorTree></root>)";

  // A bare file name is read from the working directory, and its include "leaf.xml" is looked up
  // beside tree.xml, which here is the same folder.
  BT::Tree tree = fixture.engine().createTreeFromFile("tree.xml", fixture.blackboard());
  EXPECT_EQ(tree.tickRoot(), BT::NodeStatus::SUCCESS);
}

TEST(TreeCreationTest, ParserErrorsPassThrough) {
  TreeFixture fixture(kTestPlugins);
  EXPECT_THAT(
      thrownMessage([&] { fixture.engine().createTreeFromText("<root>", fixture.blackboard()); }),
      StartsWith("Error parsing the XML"));
  // A missing file is reported as one, whether or not its name has a folder part.
  for (const std::string missing : {"./no_such_tree.xml", "no_such_tree.xml"}) {
    // Both spellings must give the identical message.
    EXPECT_EQ(
        thrownMessage([&] { fixture.engine().createTreeFromFile(missing, fixture.blackboard()); }),
        "Error parsing the XML: XML_ERROR_FILE_NOT_FOUND")
        << missing;
  }
}

TEST(HaltAllActionsTest, HaltsTheRootThenEveryNode) {
  RunLoopHarness harness;
  BT::Tree& tree = harness.fixture().build(
      "<TracedSequence name=\"root\"><ScriptedAction name=\"a\" script=\"RUNNING\"/>"
      "<ScriptedAction name=\"b\"/></TracedSequence>");
  // a keeps running and b is never ticked. The trace is cleared next, so only the halts below are
  // compared.
  ASSERT_EQ(tree.tickRoot(), BT::NodeStatus::RUNNING);
  harness.trace().clear();

  harness.fixture().engine().haltAllActions(tree.rootNode());

  // The root's own halt stops its running child; then the visitor halts every node,
  // the root again first, whatever each one's status.
  EXPECT_THAT(harness.trace(), ElementsAre("halt:root", "halt:a", "halt:root", "halt:a", "halt:b"));
}

TEST(HaltAllActionsTest, NullRootDoesNothing) {
  RunLoopHarness harness;
  harness.fixture().build(
      "<TracedSequence name=\"root\"><ScriptedAction name=\"a\"/></TracedSequence>");
  // With a null root nothing is halted. The tree was never ticked either, so the trace stays
  // empty.
  harness.fixture().engine().haltAllActions(nullptr);
  EXPECT_THAT(harness.trace(), IsEmpty());
}

TEST(NodeStatusToStringTest, NamesEveryStatus) {
  using behavior_tree::nodeStatusToString;
  EXPECT_EQ(nodeStatusToString(BT::NodeStatus::IDLE), "IDLE");
  EXPECT_EQ(nodeStatusToString(BT::NodeStatus::RUNNING), "RUNNING");
  EXPECT_EQ(nodeStatusToString(BT::NodeStatus::SUCCESS), "SUCCESS");
  EXPECT_EQ(nodeStatusToString(BT::NodeStatus::FAILURE), "FAILURE");
  // Values outside the four statuses, such as 4 or -1, map to "UNKNOWN".
  EXPECT_EQ(nodeStatusToString(static_cast<BT::NodeStatus>(4)), "UNKNOWN");
  EXPECT_EQ(nodeStatusToString(static_cast<BT::NodeStatus>(-1)), "UNKNOWN");
}

// Pins the numeric values themselves, not just the names.
TEST(EnumerationsTest, KeepTheirValues) {
  EXPECT_EQ(TASK_SUSPEND, 1);
  EXPECT_EQ(TASK_FAILED, 6);
  EXPECT_EQ(behavior_tree::COMPLETED, 0);
  EXPECT_EQ(behavior_tree::RUN_FAILED, 1);
  EXPECT_EQ(behavior_tree::CANCELED, 2);
}

// The grid rules, on instants given in milliseconds after an arbitrary origin.
struct GridCase {
  const char* name;
  int reference_ms;
  int now_ms;
  int sleep_ms;
  int next_reference_ms;
};

class CycleGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(CycleGridTest, PlansSleepAndNextReference) {
  using std::chrono::milliseconds;
  const GridCase& c = GetParam();
  // A fixed instant one hour past the steady clock's epoch. The rules depend only on differences
  // from it.
  const std::chrono::steady_clock::time_point origin{std::chrono::hours(1)};
  const auto step = behavior_tree::detail::planNextCycle(
      origin + milliseconds(c.reference_ms), origin + milliseconds(c.now_ms), milliseconds(20));
  EXPECT_EQ(step.sleep, milliseconds(c.sleep_ms));
  EXPECT_EQ(step.next_reference, origin + milliseconds(c.next_reference_ms));
}

// With reference 100 and period 20, the slot ends at 120. At 107 the loop sleeps 13 and the next
// reference is 120. At 95 it sleeps a full 20. From 120 up to 140 (100 plus two periods) it does
// not sleep and the next reference stays 120. At 141 the grid restarts at 141 + 20 = 161.
INSTANTIATE_TEST_SUITE_P(
    Rules, CycleGridTest,
    ::testing::Values(GridCase{"SleepsTheRestOfTheSlot", 100, 107, 13, 120},
                      GridCase{"ClockBeforeReferenceSleepsAFullPeriod", 100, 95, 20, 120},
                      GridCase{"EndOfSlotIsLateWithoutSleeping", 100, 120, 0, 120},
                      GridCase{"LateWithinOnePeriodKeepsTheGrid", 100, 135, 0, 120},
                      GridCase{"LateByExactlyTwoPeriodsKeepsTheGrid", 100, 140, 0, 120},
                      GridCase{"LateByMoreThanTwoPeriodsRestartsTheGrid", 100, 141, 0, 161}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace velmora::testing
