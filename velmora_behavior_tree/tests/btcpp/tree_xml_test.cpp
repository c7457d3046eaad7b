// Tree construction from XML, its validation errors, subtrees and Tree's own
// operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bad_tree_xml.hpp"
#include "bundled_layers.hpp"
#include "scripted_leaf.h"

namespace {

using BT::NodeStatus;

// Combines the gtest fixture with ScriptedTreeFixture, so TEST_F bodies use scripts, factory and
// build directly, with a fresh factory and fresh scripts for each test.
class TreeFixture : public testing::Test, public btcpp_test::ScriptedTreeFixture {};

// One parser case: what is the short case name used for the test name and printing, xml is the
// input, and error is the exact what() text expected.
struct XmlErrorCase {
  const char* what;
  std::string xml;
  std::string error;
};

// gtest calls this to print a parameter in failure messages, so only the short case name appears
// instead of the whole XML.
void PrintTo(const XmlErrorCase& c, std::ostream* os) {
  *os << c.what;
}

class XmlErrors : public testing::TestWithParam<XmlErrorCase> {};

// Each case builds its own fixture so that Leaf is registered; stderr is captured around the build
// and the captured text dropped, keeping anything the library writes there out of the log.
TEST_P(XmlErrors, ThrowTheLibraryTexts) {
  btcpp_test::ScriptedTreeFixture fixture;
  testing::internal::CaptureStderr();
  try {
    fixture.factory.createTreeFromText(GetParam().xml);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& error) {
    // The whole message must match, line number included; catching std::exception accepts any of
    // the library's exception types.
    EXPECT_EQ(error.what(), GetParam().error);
  }
  testing::internal::GetCapturedStderr();
}

std::string mainTree(const std::string& body) {
  return "<root>\n<BehaviorTree ID=\"Main\">\n" + body + "\n</BehaviorTree>\n</root>";
}

const std::vector<XmlErrorCase> kXmlErrors = {
    {"empty_text", "", "Error parsing the XML: XML_ERROR_EMPTY_DOCUMENT"},
    {"mismatched_tag", "<root><BehaviorTree></root>",
     "Error parsing the XML: XML_ERROR_MISMATCHED_ELEMENT"},
    {"wrong_root", "<tree><BehaviorTree><AlwaysSuccess/></BehaviorTree></tree>",
     "The XML must have a root node called <root>"},
    {"unknown_node", mainTree("<Sequence><Nope/></Sequence>"),
     "Error at line 4: -> Node not recognized: Nope"},
    {"node_ids_are_case_sensitive", mainTree("<alwayssuccess/>"),
     "Error at line 3: -> Node not recognized: alwayssuccess"},
    {"decorator_with_two_children", mainTree("<Inverter><Leaf/><Leaf/></Inverter>"),
     "Error at line 3: -> The node <Inverter> must have exactly 1 child"},
    {"decorator_without_child", mainTree("<ForceSuccess/>"),
     "Error at line 3: -> The node <ForceSuccess> must have exactly 1 child"},
    {"empty_sequence", mainTree("<Sequence/>"),
     "Error at line 3: -> A Control node must have at least 1 child"},
    {"tree_with_two_roots", mainTree("<Leaf/><Leaf/>"),
     "Error at line 2: -> The node <BehaviorTree> must have exactly 1 child"},
    {"action_without_id", mainTree("<Action/>"),
     "Error at line 3: -> The node <Action> must have the attribute [ID]"},
    {"subtree_with_child", mainTree("<SubTree ID=\"X\"><Leaf/></SubTree>"),
     "Error at line 3: -> <SubTree> should not have any child"},
    {"two_models",
     "<root><TreeNodesModel/><TreeNodesModel/><BehaviorTree><Leaf/></BehaviorTree></root>",
     "Error at line 3: ->  Only a single node <TreeNodesModel> is supported"},
    {"unregistered_generic_id", mainTree("<Action ID=\"Missing\"/>"),
     "Missing is not a registered node, nor a Subtree"},
    {"undeclared_port", mainTree("<AlwaysSuccess name=\"ok\" speed=\"2\"/>"),
     "Possible typo? In the XML, you tried to remap port \"speed\" in node [AlwaysSuccess / "
     "ok], but the manifest of this node does not contain a port with this name."},
    {"ambiguous_main_tree",
     "<root><BehaviorTree ID=\"A\"><Leaf/></BehaviorTree><BehaviorTree ID=\"B\"><Leaf/>"
     "</BehaviorTree></root>",
     "[main_tree_to_execute] was not specified correctly"},
    {"missing_main_tree",
     "<root main_tree_to_execute=\"Other\"><BehaviorTree ID=\"A\"><Leaf/></BehaviorTree></root>",
     "Can't find a tree with name: Other"},
    {"missing_subtree", mainTree("<SubTree ID=\"Nowhere\"/>"),
     "Can't find a tree with name: Nowhere"},
    {"bad_shared_blackboard_flag",
     "<root main_tree_to_execute=\"A\"><BehaviorTree ID=\"A\"><SubTree ID=\"B\" "
     "__shared_blackboard=\"yes\"/></BehaviorTree><BehaviorTree ID=\"B\"><Leaf/>"
     "</BehaviorTree></root>",
     "convertFromString(): invalid bool conversion"},
};

// The name generator turns each case's what into the test name, so every what must be unique and
// use only letters, digits and underscores, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Parser, XmlErrors, testing::ValuesIn(kXmlErrors),
                         [](const testing::TestParamInfo<XmlErrorCase>& param_info) {
                           return std::string(param_info.param.what);
                         });

#ifdef VELMORA_BUNDLED_BTCPP
// The real library builds each of these into a tree that dereferences a missing child,
// recurses until the stack overflows, or grows until memory runs out.
class BadTrees : public testing::TestWithParam<XmlErrorCase> {};

// Only RuntimeError is caught, so a build that succeeds or throws any other type fails the test.
TEST_P(BadTrees, AreRefusedBeforeAnythingIsBuilt) {
  btcpp_test::ScriptedTreeFixture fixture;
  try {
    fixture.factory.createTreeFromText(GetParam().xml);
    ADD_FAILURE() << "the tree was built";
  } catch (const BT::RuntimeError& error) {
    EXPECT_EQ(error.what(), GetParam().error);
  }
}

// Suffix shared by both expansion-limit messages in the table below.
const std::string kTooManyNodes = " nodes, more than a node UID can number";

// Node kinds are checked with the structure, so their lines are those of the printed text;
// SubTrees are followed in the input, so theirs are the input's.
const std::vector<XmlErrorCase> kBadTrees = {
    {"leaf_tag_naming_a_decorator", velmora::testing::kLeafTagNamingDecorator,
     "Error at line 3: -> In tree [BehaviorTree_0], <Action ID=\"Inverter\"> names a Decorator, "
     "not an Action or Condition"},
    {"condition_tag_naming_a_decorator_with_ports",
     mainTree("<Condition ID=\"Repeat\" num_cycles=\"2\"/>"),
     "Error at line 3: -> In tree [Main], <Condition ID=\"Repeat\"> names a Decorator, not an "
     "Action or Condition"},
    {"leaf_tag_naming_a_control", mainTree("<Action ID=\"Fallback\"/>"),
     "Error at line 3: -> In tree [Main], <Action ID=\"Fallback\"> names a Control, not an Action "
     "or Condition"},
    {"decorator_tag_naming_a_leaf", mainTree("<Decorator ID=\"Leaf\"><Leaf/></Decorator>"),
     "Error at line 3: -> In tree [Main], <Decorator ID=\"Leaf\"> names an Action, not a "
     "Decorator"},
    {"leaf_with_a_child", mainTree("<Sequence><Leaf><Leaf/></Leaf></Sequence>"),
     "Error at line 4: -> In tree [Main], the node <Leaf> is an Action and must not have any "
     "child"},
    {"subtree_of_itself", velmora::testing::kSelfIncludingTree,
     "Error at line 1: -> The tree [A] includes itself through SubTree: A -> A"},
    {"subtrees_of_each_other", velmora::testing::kTreesIncludingEachOther,
     "Error at line 3: -> The tree [A] includes itself through SubTree: A -> B -> A"},
    {"subtrees_doubling_past_the_uid_range", velmora::testing::doublingSubtrees(24),
     "The tree [Level9] expands to more than 65535" + kTooManyNodes},
    {"nested_one_level_too_deep", velmora::testing::chainedSubtrees(1000),
     "Error at line 1002: -> The tree [T0] nests its nodes more than 1000 deep"},
    {"one_node_past_the_uid_range",
     velmora::testing::doublingSubtrees(
         24, "<Inverter><Inverter><SubTree ID=\"Level10\"/></Inverter></Inverter>"),
     "The tree [Main] expands to more than 65535" + kTooManyNodes},
};

// Named the same way as the XmlErrors instantiation, so these cases also need unique
// identifier-safe names.
INSTANTIATE_TEST_SUITE_P(Parser, BadTrees, testing::ValuesIn(kBadTrees),
                         [](const testing::TestParamInfo<XmlErrorCase>& param_info) {
                           return std::string(param_info.param.what);
                         });

// The cases right at the limits that BadTrees exceeds by one: one Inverter above Level10 yields
// exactly 65535 nodes, while the two Inverters in one_node_past_the_uid_range push the count past
// 65535.
TEST_F(TreeFixture, TreesBuildUpToTheLimits) {
  const std::string widest = velmora::testing::doublingSubtrees(
      24, "<Inverter><SubTree ID=\"Level10\" __shared_blackboard=\"true\"/></Inverter>");
  EXPECT_EQ(factory.createTreeFromText(widest).nodes.size(), 65535u);
  // A chain of 999 subtrees gives 1000 nodes and is accepted, while chainedSubtrees(1000) is
  // refused as nesting more than 1000 deep.
  EXPECT_EQ(factory.createTreeFromText(velmora::testing::chainedSubtrees(999)).nodes.size(), 1000u);
}
#endif

// An unknown node throws RuntimeError, a missing subtree is only required to be some
// std::runtime_error, and a null blackboard is refused with RuntimeError before any node is built.
TEST_F(TreeFixture, XmlErrorsHaveTheLibraryExceptionTypes) {
  EXPECT_THROW(build("<Nope/>"), BT::RuntimeError);
  EXPECT_THROW(build("<SubTree ID=\"Nowhere\"/>"), std::runtime_error);
  EXPECT_THROW(
      factory.createTreeFromText("<root><BehaviorTree><Leaf/></BehaviorTree></root>", nullptr),
      BT::RuntimeError);
}

// A node without a name attribute takes its registration ID as its name (Fallback, Inverter),
// while <Action ID="Leaf" name="c"/> is named c but still registered as Leaf.
TEST_F(TreeFixture, NodesAreInPreOrderWithNamesAndRegistrationIDs) {
  BT::Tree tree = build(R"(
    <Sequence name="root">
      <Fallback><Leaf name="a"/><Leaf name="b"/></Fallback>
      <Inverter><Action ID="Leaf" name="c"/></Inverter>
    </Sequence>)");
  std::vector<std::string> names;
  std::vector<std::string> registrations;
  for (const auto& node : tree.nodes) {
    names.push_back(node->name());
    registrations.push_back(node->registrationName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"root", "Fallback", "a", "b", "Inverter", "c"}));
  EXPECT_EQ(registrations,
            (std::vector<std::string>{"Sequence", "Fallback", "Leaf", "Leaf", "Inverter", "Leaf"}));

  // The recursive visitor walks the tree in the same pre-order as tree.nodes.
  std::vector<std::string> visited;
  BT::applyRecursiveVisitor(tree.rootNode(),
                            [&](BT::TreeNode* node) { visited.push_back(node->name()); });
  EXPECT_EQ(visited, names);

  // The printer indents three spaces per level below the root and frames the output with dashed
  // lines.
  std::ostringstream printed;
  BT::printTreeRecursively(tree.rootNode(), printed);
  EXPECT_EQ(printed.str(),
            "----------------\nroot\n   Fallback\n      a\n      b\n   Inverter\n      c\n"
            "----------------\n");
  // A null root is refused with LogicError instead of being treated as an empty tree.
  EXPECT_THROW(BT::applyRecursiveVisitor(static_cast<BT::TreeNode*>(nullptr), [](BT::TreeNode*) {}),
               BT::LogicError);
  // The tree holds as many manifests as the factory that built it.
  EXPECT_EQ(tree.manifests.size(), factory.manifests().size());
}

// b fails on its first tick; a has no script entries, so it returns its default SUCCESS.
TEST_F(TreeFixture, TickRootResetsAFinishedRootAndReportsEveryChange) {
  scripts["b"].results = {NodeStatus::FAILURE};
  BT::Tree tree = build(R"(<Sequence name="seq"><Leaf name="a"/><Leaf name="b"/></Sequence>)");
  std::vector<std::string> changes;
  // The returned handles are kept alive in a vector; the later clear shows that releasing them
  // stops the callbacks.
  std::vector<BT::TreeNode::StatusChangeSubscriber> subscriptions;
  for (const auto& node : tree.nodes) {
    subscriptions.push_back(node->subscribeToStatusChange(
        [&](BT::TimePoint, const BT::TreeNode& changed, NodeStatus from, NodeStatus to) {
          changes.push_back(changed.name() + " " + BT::toStr(from) + ">" + BT::toStr(to));
        }));
  }
  EXPECT_EQ(tree.tickRoot(), NodeStatus::FAILURE);
  EXPECT_EQ(tree.rootNode()->status(), NodeStatus::IDLE);
  // The Sequence resets its children to IDLE before reporting FAILURE, and tickRoot then resets
  // the finished root to IDLE, which is the final change.
  EXPECT_EQ(changes, (std::vector<std::string>{"seq IDLE>RUNNING", "a IDLE>SUCCESS",
                                               "b IDLE>FAILURE", "a SUCCESS>IDLE", "b FAILURE>IDLE",
                                               "seq RUNNING>FAILURE", "seq FAILURE>IDLE"}));
  // With the handles released, the second tick reports no changes, even though b's script is now
  // empty and the run differs.
  subscriptions.clear();
  changes.clear();
  tree.tickRoot();
  EXPECT_TRUE(changes.empty());
}

// A default-constructed Tree has no root: ticking throws "Empty Tree" while halting does nothing.
TEST_F(TreeFixture, EmptyTreeCannotTick) {
  BT::Tree tree;
  try {
    tree.tickRoot();
    FAIL() << "no exception";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Empty Tree");
  }
  EXPECT_NO_THROW(tree.haltTree());
}

// busy returns RUNNING on every tick and idle returns SUCCESS, so the Sequence stays RUNNING on
// its second child.
TEST_F(TreeFixture, HaltTreeAndDestructionHaltEveryNode) {
  scripts["busy"].when_script_ends = NodeStatus::RUNNING;
  {
    BT::Tree tree = build(R"(<Sequence><Leaf name="idle"/><Leaf name="busy"/></Sequence>)");
    ASSERT_EQ(tree.tickRoot(), NodeStatus::RUNNING);
    // Moving leaves the source with a null root and gives every node to moved, so only moved halts
    // anything later.
    BT::Tree moved = std::move(tree);
    EXPECT_EQ(tree.rootNode(), nullptr);
    moved.haltTree();
    EXPECT_EQ(moved.rootNode()->status(), NodeStatus::IDLE);
    // The root's halt halts the running child; the sweep halts every node.
    EXPECT_EQ(scripts["busy"].halts, 2);
    EXPECT_EQ(scripts["idle"].halts, 1);
  }
  // Destroying moved at the end of the block halts every node once more, adding one to each count;
  // the moved-from tree adds nothing.
  EXPECT_EQ(scripts["busy"].halts, 3);
  EXPECT_EQ(scripts["idle"].halts, 2);
}

// The state-change signal is emitted before sleep begins and still ends it early, so the wake-up
// must exist and be remembered from creation; the 15 s bound leaves margin under the 30 s request.
TEST_F(TreeFixture, WakeUpSignalExistsFromCreation) {
  BT::Tree tree = build(R"(<Leaf name="a"/>)");
  tree.rootNode()->emitStateChanged();
  const auto start = std::chrono::steady_clock::now();
  tree.sleep(std::chrono::seconds(30));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// inner="outer" has no braces, so it remaps the child's key inner to the parent's key outer:
// reading {inner} sees "before", writing inner updates outer to "after", and other keys stay in
// the child's own blackboard.
TEST_F(TreeFixture, SubTreeRemapsByLiteralKey) {
  auto blackboard = BT::Blackboard::create();
  BT::Tree tree = factory.createTreeFromText(R"(
    <root main_tree_to_execute="Main">
      <BehaviorTree ID="Main">
        <Sequence>
          <SetBlackboard output_key="outer" value="before"/>
          <SubTree ID="Child" inner="outer" name="ignored"/>
        </Sequence>
      </BehaviorTree>
      <BehaviorTree ID="Child">
        <Sequence>
          <SetBlackboard output_key="copy" value="{inner}"/>
          <SetBlackboard output_key="inner" value="after"/>
          <SetBlackboard output_key="private" value="x"/>
        </Sequence>
      </BehaviorTree>
    </root>)",
                                             blackboard);
  // One blackboard for Main and one created for the Child subtree.
  EXPECT_EQ(tree.blackboard_stack.size(), 2u);
  // In pre-order the nodes are Sequence, SetBlackboard, then the SubTree at index 2, named after
  // its ID rather than its name attribute "ignored".
  EXPECT_EQ(tree.nodes[2]->name(), "Child");
  EXPECT_EQ(tree.nodes[2]->type(), BT::NodeType::SUBTREE);
  EXPECT_EQ(tree.tickRoot(), NodeStatus::SUCCESS);
  EXPECT_EQ(blackboard->get<std::string>("outer"), "after");
  EXPECT_EQ(tree.blackboard_stack[1]->get<std::string>("copy"), "before");
  // Keys written only inside the child never reach the parent, so reading them from the parent
  // throws.
  EXPECT_THROW(blackboard->get<std::string>("private"), BT::RuntimeError);
  EXPECT_THROW(blackboard->get<std::string>("copy"), BT::RuntimeError);
}

// __shared_blackboard="true" makes Shared write straight into the parent blackboard and adds no
// stack entry, while SubTreePlus gets its own, giving two blackboards in total.
TEST_F(TreeFixture, SharedAndPlusSubtrees) {
  auto blackboard = BT::Blackboard::create();
  blackboard->set("source", std::string("from parent"));
  BT::Tree tree = factory.createTreeFromText(R"(
    <root main_tree_to_execute="Main">
      <BehaviorTree ID="Main">
        <Sequence>
          <SubTree ID="Shared" __shared_blackboard="true"/>
          <SubTreePlus ID="Plus" mapped="{source}" constant="fixed"/>
        </Sequence>
      </BehaviorTree>
      <BehaviorTree ID="Shared"><SetBlackboard output_key="shared_write" value="1"/></BehaviorTree>
      <BehaviorTree ID="Plus">
        <Sequence>
          <SetBlackboard output_key="seen" value="{mapped}"/>
          <SetBlackboard output_key="seen_constant" value="{constant}"/>
        </Sequence>
      </BehaviorTree>
    </root>)",
                                             blackboard);
  ASSERT_EQ(tree.blackboard_stack.size(), 2u);
  EXPECT_EQ(tree.tickRoot(), NodeStatus::SUCCESS);
  EXPECT_EQ(blackboard->get<std::string>("shared_write"), "1");
  // In SubTreePlus, mapped="{source}" reads the parent's key source, while constant="fixed" passes
  // the literal text.
  const auto& plus_bb = tree.blackboard_stack[1];
  EXPECT_EQ(plus_bb->get<std::string>("seen"), "from parent");
  EXPECT_EQ(plus_bb->get<std::string>("seen_constant"), "fixed");
}

// The parent already stores an int under number, and the child's use of inner as Switch2's
// variable conflicts with that type, so construction throws LogicError instead of ticking.
TEST_F(TreeFixture, RemappedSubtreePortMustKeepTheParentType) {
  auto blackboard_with_int = BT::Blackboard::create();
  blackboard_with_int->set("number", 1);
  EXPECT_THROW(factory.createTreeFromText(R"(
    <root main_tree_to_execute="Main">
      <BehaviorTree ID="Main"><SubTree ID="Child" inner="number"/></BehaviorTree>
      <BehaviorTree ID="Child"><Switch2 variable="{inner}"><Leaf/><Leaf/><Leaf/></Switch2></BehaviorTree>
    </root>)",
                                          blackboard_with_int),
               BT::LogicError);
}

// mkdtemp replaces the XXXXXX in place and creates a unique directory; the include's relative path
// is resolved against main.xml's folder, not the working directory.
TEST_F(TreeFixture, LoadsFilesAndIncludes) {
  char directory_template[] = "/tmp/btcpp_tree_XXXXXX";
  const std::string directory = mkdtemp(directory_template);
  std::ofstream(directory + "/child.xml")
      << R"(<root><BehaviorTree ID="Child"><Leaf name="from_include"/></BehaviorTree></root>)";
  std::ofstream(directory + "/main.xml") << R"(<root main_tree_to_execute="Main">
    <include path="child.xml"/>
    <BehaviorTree ID="Main"><SubTree ID="Child"/></BehaviorTree></root>)";

  BT::Tree tree = factory.createTreeFromFile(directory + "/main.xml");
  EXPECT_EQ(tree.tickRoot(), NodeStatus::SUCCESS);
  // The leaf defined only in the included file was built and ticked once through the SubTree.
  EXPECT_EQ(scripts["from_include"].ticks, 1);

  try {
    // The folder exists, so path resolution passes and the failure comes from reading the missing
    // file itself.
    factory.createTreeFromFile(directory + "/absent.xml");
    ADD_FAILURE() << "no exception";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Error parsing the XML: XML_ERROR_FILE_NOT_FOUND");
  }
  // The files are removed first because rmdir only removes an empty directory.
  std::remove((directory + "/child.xml").c_str());
  std::remove((directory + "/main.xml").c_str());
  rmdir(directory.c_str());
}

// The loader resolves the folder of a file before it reads the file, and a bare file name has
// none: it fails whether or not the file is in the working directory ("./tree.xml" works).
TEST_F(TreeFixture, FileNamedWithoutAFolderFailsOnItsFolder) {
  try {
    factory.createTreeFromFile("no_such_tree.xml");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    // The message comes from resolving the folder, not from reading the file.
    EXPECT_STREQ(error.what(), "Internal error in realpath(): No such file or directory");
  }
}

}  // namespace
