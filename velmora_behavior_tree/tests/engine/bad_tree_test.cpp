// Trees that BehaviorTree.CPP builds but that would crash or exhaust the process are refused
// by the engine when they are built, whichever BehaviorTree.CPP is underneath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bad_tree_xml.hpp"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/exceptions.h"
#include "tree_xml_check.hpp"
#include "velmora_behavior_tree_engine.hpp"

namespace velmora::testing {
namespace {

using behavior_tree::BehaviorTreeEngine;

std::string mainTree(const std::string& body) {
  return "<root>\n<BehaviorTree ID=\"Main\">\n" + body + "\n</BehaviorTree>\n</root>";
}

// One refused tree. name becomes the generated test's suffix, so it must be a valid test
// identifier; xml is the text given to the engine; error is the exact what() text expected.
struct BadTreeCase {
  const char* name;
  std::string xml;
  std::string error;
};

class BadTree : public ::testing::TestWithParam<BadTreeCase> {};

// Builds through the whole engine with no plugins. Only BT::RuntimeError is caught, so a build
// that succeeds and an exception of any other type both fail the test.
TEST_P(BadTree, IsRefusedWithARuntimeErrorNamingIt) {
  BehaviorTreeEngine engine({});
  try {
    engine.createTreeFromText(GetParam().xml, BT::Blackboard::create());
    ADD_FAILURE() << "the tree was built";
  } catch (const BT::RuntimeError& error) {
    EXPECT_EQ(error.what(), GetParam().error);
  }
}

// The engine's own check, without the library behind it: the same refusal must hold where the
// library builds these trees (BehaviorTree.CPP 3.8 does).
TEST_P(BadTree, IsRefusedBeforeTheLibrarySeesIt) {
  // A default factory holds only the library's built-in nodes, which are the only nodes these
  // trees name. The check uses it to tell whether an ID is a Decorator, a Control or a leaf.
  const BT::BehaviorTreeFactory factory;
  try {
    behavior_tree::detail::checkTreeText(GetParam().xml, factory);
    ADD_FAILURE() << "the check let the tree through";
  } catch (const BT::RuntimeError& error) {
    EXPECT_EQ(error.what(), GetParam().error);
  }
}

// Shared tail of the two node-count messages, which read "The tree [X] expands to more than 65535
// nodes, more than a node UID can number". Unlike the structural refusals, these messages carry no
// line prefix.
const std::string kTooManyNodes = " nodes, more than a node UID can number";

INSTANTIATE_TEST_SUITE_P(
    Engine, BadTree,
    ::testing::Values(
        BadTreeCase{"LeafTagNamingADecorator", kLeafTagNamingDecorator,
                    "Error at line 1: -> In tree [BehaviorTree_0], <Action ID=\"Inverter\"> "
                    "names a Decorator, not an Action or Condition"},
        BadTreeCase{"ConditionTagNamingADecorator", mainTree("<Condition ID=\"ForceSuccess\"/>"),
                    "Error at line 3: -> In tree [Main], <Condition ID=\"ForceSuccess\"> names a "
                    "Decorator, not an Action or Condition"},
        BadTreeCase{"LeafTagNamingADecoratorWithPorts",
                    mainTree("<Sequence>\n<Action ID=\"Repeat\" num_cycles=\"2\"/>\n</Sequence>"),
                    "Error at line 4: -> In tree [Main], <Action ID=\"Repeat\"> names a "
                    "Decorator, not an Action or Condition"},
        BadTreeCase{"LeafTagNamingAControl", mainTree("<Action ID=\"Sequence\"/>"),
                    "Error at line 3: -> In tree [Main], <Action ID=\"Sequence\"> names a "
                    "Control, not an Action or Condition"},
        BadTreeCase{"ControlTagNamingALeaf",
                    mainTree("<Control ID=\"AlwaysSuccess\"><AlwaysFailure/></Control>"),
                    "Error at line 3: -> In tree [Main], <Control ID=\"AlwaysSuccess\"> names an "
                    "Action, not a Control"},
        BadTreeCase{"DecoratorTagNamingAControl",
                    mainTree("<Decorator ID=\"Fallback\"><AlwaysFailure/></Decorator>"),
                    "Error at line 3: -> In tree [Main], <Decorator ID=\"Fallback\"> names a "
                    "Control, not a Decorator"},
        BadTreeCase{"LeafWithAChild",
                    mainTree("<AlwaysSuccess>\n<AlwaysFailure/>\n</AlwaysSuccess>"),
                    "Error at line 3: -> In tree [Main], the node <AlwaysSuccess> is an Action "
                    "and must not have any child"},
        BadTreeCase{"SubTreeOfItself", kSelfIncludingTree,
                    "Error at line 1: -> The tree [A] includes itself through SubTree: A -> A"},
        BadTreeCase{"SubTreesOfEachOther", kTreesIncludingEachOther,
                    "Error at line 3: -> The tree [A] includes itself through SubTree: A -> B "
                    "-> A"},
        BadTreeCase{"CycleBelowTheMainTree",
                    "<root main_tree_to_execute=\"Main\">\n"
                    "<BehaviorTree ID=\"Main\"><SubTree ID=\"A\"/></BehaviorTree>\n" +
                        kTreesIncludingEachOther.substr(kTreesIncludingEachOther.find('\n') + 1),
                    "Error at line 4: -> The tree [A] includes itself through SubTree: A -> B "
                    "-> A"},
        BadTreeCase{"SubTreesDoublingPastTheUidRange", doublingSubtrees(24),
                    "The tree [Level9] expands to more than 65535" + kTooManyNodes},
        BadTreeCase{"NestedOneLevelTooDeep", chainedSubtrees(1000),
                    "Error at line 1002: -> The tree [T0] nests its nodes more than 1000 deep"},
        BadTreeCase{"OneNodePastTheUidRange",
                    doublingSubtrees(24,
                                     "<Inverter><Inverter><SubTree ID=\"Level10\"/></Inverter>"
                                     "</Inverter>"),
                    "The tree [Main] expands to more than 65535" + kTooManyNodes}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Same tree as SubTreesOfEachOther, but read from a file, so the reported line is the line in that
// file, 3. The pid in the file name keeps concurrent test processes from sharing one file.
TEST(BadTreeFile, IsRefusedWithTheLineInTheFile) {
  const std::string path = "./bad_tree_test_" + std::to_string(::getpid()) + ".xml";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the engine opens it.
  std::ofstream(path) << kTreesIncludingEachOther;
  BehaviorTreeEngine engine({});
  try {
    engine.createTreeFromFile(path, BT::Blackboard::create());
    ADD_FAILURE() << "the tree was built";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "Error at line 3: -> The tree [A] includes itself through SubTree: A -> B -> A");
  }
  // Reached on both outcomes, since ADD_FAILURE records a failure without leaving the test.
  std::remove(path.c_str());
}

// Files written for one test and removed after it.
class TreeFiles {
 public:
  // Removes every file handed out by write when the test ends, including after a failed assertion.
  ~TreeFiles() {
    for (const auto& path : paths_) {
      std::remove(path.c_str());
    }
  }
  // Prefixes the name with "bad_tree_test_<pid>_" in the working directory. The include paths
  // written in the test rely on exactly that prefix. Returns the path it wrote.
  std::string write(const std::string& name, const std::string& xml) {
    paths_.push_back("./bad_tree_test_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(paths_.back()) << xml;
    return paths_.back();
  }

 private:
  std::vector<std::string> paths_;
};

// Trees of included files are walked with the including file's own: a SubTree cycle across two
// files, and files that include each other, are refused as within one file.
TEST(BadTreeFile, IncludedTreesAreCheckedToo) {
  TreeFiles files;
  const std::string pid = std::to_string(::getpid());
  // Tree B calls back into A, and a.xml includes b.xml, so the cycle A -> B -> A exists only
  // across the two files.
  files.write("b.xml",
              "<root>\n<BehaviorTree ID=\"B\"><SubTree ID=\"A\"/></BehaviorTree>\n</root>");
  const std::string across_files = files.write(
      "a.xml",
      "<root main_tree_to_execute=\"A\">\n<include path=\"bad_tree_test_" + pid +
          "_b.xml\"/>\n<BehaviorTree ID=\"A\"><SubTree ID=\"B\"/></BehaviorTree>\n</root>");
  // d.xml includes c.xml, and c.xml includes d.xml back. c.xml's own tree is sound, so only the
  // include loop is wrong.
  files.write("d.xml", "<root><include path=\"bad_tree_test_" + pid + "_c.xml\"/></root>");
  const std::string including_each_other = files.write(
      "c.xml", "<root>\n<include path=\"bad_tree_test_" + pid +
                   "_d.xml\"/>\n<BehaviorTree><AlwaysSuccess/></BehaviorTree>\n</root>");
  const BT::BehaviorTreeFactory factory;
  // Returns the error text, or "no error" when the check passes, so an unexpected pass shows up in
  // the EXPECT_EQ output.
  const auto refusal = [&](const std::string& path) -> std::string {
    try {
      behavior_tree::detail::checkTreeFile(path, factory);
    } catch (const BT::RuntimeError& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_EQ(refusal(across_files),
            "Error at line 2: -> The tree [A] includes itself through SubTree: A -> B -> A");
  const std::string cycle = refusal(including_each_other);
  EXPECT_EQ(cycle.rfind("Error at line 1: -> The file /", 0), 0u) << cycle;
  // Checked by substring because the folder part of the path depends on the working directory.
  EXPECT_NE(cycle.find("bad_tree_test_" + pid + "_c.xml includes itself"), std::string::npos)
      << cycle;
}

// What the library accepts stays accepted, including the forms the checks walk past, and
// runs: the largest and the deepest tree the checks allow among them.
TEST(SoundTree, StillBuildsAndRuns) {
  // Node count: the Sequence and the three SubTree nodes make 4, and each of the three Step copies
  // adds an Inverter and AlwaysFailure, 6 more, for 10. Each Step inverts a failure into success,
  // so the Sequence gives SUCCESS. NeverBuilt includes itself but is never reached from Main, and
  // the tree is still accepted.
  const std::string shared_twice =
      "<root main_tree_to_execute=\"Main\">"
      "<BehaviorTree ID=\"Main\"><Sequence><SubTree ID=\"Step\" __shared_blackboard=\"true\"/>"
      "<SubTree ID=\"Step\" __shared_blackboard=\"true\"/><SubTreePlus ID=\"Step\" "
      "__autoremap=\"true\"/></Sequence></BehaviorTree>"
      "<BehaviorTree ID=\"Step\"><Inverter><AlwaysFailure/></Inverter></BehaviorTree>"
      "<BehaviorTree ID=\"NeverBuilt\"><SubTree ID=\"NeverBuilt\"/></BehaviorTree></root>";
  // The expected node count after SubTree expansion, and the status of the first tick.
  struct SoundCase {
    std::string xml;
    size_t nodes;
    BT::NodeStatus result;
  };
  // In order: a Repeat with num_cycles -1; generic Decorator and Condition tags that name the
  // right kinds; the shared-blackboard tree; the largest tree allowed, at 65535 nodes; and the
  // deepest, where 999 chained subtrees yield 1000 nodes.
  const std::vector<SoundCase> trees = {
      {"<root><BehaviorTree><Repeat num_cycles=\"-1\"><AlwaysFailure/></Repeat></BehaviorTree>"
       "</root>",
       2, BT::NodeStatus::FAILURE},
      {mainTree("<Decorator ID=\"Inverter\"><Condition ID=\"AlwaysSuccess\"/></Decorator>"), 2,
       BT::NodeStatus::FAILURE},
      {shared_twice, 10, BT::NodeStatus::SUCCESS},
      {doublingSubtrees(24, "<Inverter><SubTree ID=\"Level10\"/></Inverter>"), 65535,
       BT::NodeStatus::FAILURE},
      {chainedSubtrees(999), 1000, BT::NodeStatus::SUCCESS},
  };
  BehaviorTreeEngine engine({});
  for (const auto& sound : trees) {
    BT::Tree tree = engine.createTreeFromText(sound.xml, BT::Blackboard::create());
    // Only the first 200 characters are printed on failure, because the generated trees run to
    // thousands of nodes.
    EXPECT_EQ(tree.nodes.size(), sound.nodes) << sound.xml.substr(0, 200);
    EXPECT_EQ(tree.tickRoot(), sound.result) << sound.xml.substr(0, 200);
  }
}

}  // namespace
}  // namespace velmora::testing
