// A mistake in a hand-written tree file stops the navigator before it starts, with the text
// that names it, instead of crashing it or holding its loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bad_tree_xml.hpp"
#include "navigator_process.hpp"

namespace velmora::testing {
namespace {

// One row: name labels the test and goes into the temporary file name, xml is written to that file
// as it stands, and error is the text the navigator must print after "cannot build the tree from
// <path>: ". Each row's error ends in a newline, so the message must also end its line.
struct BadTreeFile {
  const char* name;
  std::string xml;
  std::string error;
};

class NavigatorBadTree : public ::testing::TestWithParam<BadTreeFile> {};

TEST_P(NavigatorBadTree, ExitsThreeNamingTheProblem) {
  // The process id keeps two copies of this binary running at once from writing to the same file
  // in the working directory.
  const std::string path = "./navigator_bad_tree_" + std::string(GetParam().name) + "_" +
                           std::to_string(::getpid()) + ".xml";
  // The temporary stream is flushed and closed at the end of this statement, so the whole file is
  // on disk before the navigator starts.
  std::ofstream(path) << GetParam().xml;
  const NavigatorRun run = runNavigator({"--tree", path}, {}, std::chrono::seconds(30));
  // The file is removed whatever the run did, before any check is made.
  std::remove(path.c_str());
  EXPECT_EQ(run.exit_code, 3) << run.output;
  EXPECT_NE(run.output.find("cannot build the tree from " + path + ": " + GetParam().error),
            std::string::npos)
      << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NavigatorBadTree,
    ::testing::Values(
        BadTreeFile{"LeafTagNamingADecorator", kLeafTagNamingDecorator,
                    "Error at line 1: -> In tree [BehaviorTree_0], <Action ID=\"Inverter\"> "
                    "names a Decorator, not an Action or Condition\n"},
        BadTreeFile{"SubTreesOfEachOther", kTreesIncludingEachOther,
                    "Error at line 3: -> The tree [A] includes itself through SubTree: A -> B "
                    "-> A\n"},
        BadTreeFile{"SubTreesDoublingPastTheUidRange", doublingSubtrees(24),
                    "The tree [Level9] expands to more than 65535 nodes, more than a node UID "
                    "can number\n"},
        BadTreeFile{"NegativeRecoveryBudget",
                    "<root><BehaviorTree><RecoveryRunningNode number_of_retries=\"-1\">"
                    "<AlwaysFailure/><AlwaysSuccess/></RecoveryRunningNode></BehaviorTree></root>",
                    "Recovery Node 'RecoveryRunningNode': number_of_retries must be 0 or more, "
                    "not -1.\n"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace velmora::testing
