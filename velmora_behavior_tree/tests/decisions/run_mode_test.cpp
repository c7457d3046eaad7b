/*
 * Checks the run-mode plugins by ticking small trees. Each of the nine conditions compares the
 * run_mode value it reads with its own mode number, and SetRunMode turns the words clean and
 * navigation into the int entry the conditions read. kConditions drives a parameterized test over
 * many ways of supplying run_mode, from int and text entries to literals and an omitted attribute.
 * The SetRunMode tests cover exact-word matching, overwriting the host's entry, feeding later
 * conditions in a Sequence, and the type clashes that arise when one run_mode entry would be both
 * text and int. A last test compares how halt leaves ACTION and CONDITION nodes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/exceptions.h"
#include "decision_test_helpers.hpp"
#include "tree_fixture.hpp"

namespace {

using BT::NodeStatus;
using velmora::testing::TreeFixture;
using velmora::testing::unwritten;

// A condition's node ID and the run_mode value at which it succeeds.
struct ConditionNode {
  const char* id;
  int run_mode;
};

// The mode numbers are not contiguous, and the values 3 and -1 that the sources below use match
// none of them.
constexpr std::array<ConditionNode, 9> kConditions = {{
    {"IsNavigate", 0},
    {"IsFollowPath", 1},
    {"IsCharge", 2},
    {"IsLiftWaitingArea", 102},
    {"IsNavigateForDynamic", 200},
    {"IsDynamicCoverage", 201},
    {"IsNavigationForDynamicCoverageResiduesZones", 202},
    {"IsNavigateForWaterUptakeCondition", 300},
    {"IsFixedDistanceNavigate", 400},
}};

// SetRunMode plus the nine condition plugins, so one fixture can build any tree in this file.
const std::vector<std::string> kRunModePlugins = {
    "plugin_set_run_mode",          "plugin_cond_navigate",      "plugin_cond_follow_path",
    "plugin_cond_charge",           "plugin_cond_lift_waiting",  "plugin_cond_navigate_dynamic",
    "plugin_cond_dynamic_coverage", "plugin_cond_residue_zones", "plugin_cond_water_uptake",
    "plugin_cond_fixed_distance"};

class RunModeTree : public TreeFixture {
 public:
  RunModeTree() : TreeFixture(kRunModePlugins) {}
};

// ---- The nine conditions against the run modes -------------------------------------------

struct RunModeSource {
  std::string name;
  std::function<void(BT::Blackboard&)> seed;  // entries set before the tree is built
  std::string attribute;                      // the `run_mode` attribute, "" to leave it out
  std::optional<std::string> succeeding;      // the one node ID expected to succeed
};

class ConditionsAgainstRunModes : public ::testing::TestWithParam<RunModeSource> {};

TEST_P(ConditionsAgainstRunModes, OnlyTheMatchingConditionSucceeds) {
  const RunModeSource& source = GetParam();
  for (const ConditionNode& condition : kConditions) {
    SCOPED_TRACE(condition.id);
    // A fresh fixture for each condition keeps one run's entries from reaching the next, and one
    // source must make exactly the listed node succeed while every other fails.
    RunModeTree fixture;
    source.seed(*fixture.blackboard());
    const std::string run_mode =
        source.attribute.empty() ? "" : " run_mode=\"" + source.attribute + "\"";
    fixture.build(std::string("<") + condition.id + run_mode +
                  " controller_id=\"{controller_id}\"/>");
    const bool expected = source.succeeding && *source.succeeding == condition.id;
    EXPECT_EQ(fixture.tickOnce(), expected ? NodeStatus::SUCCESS : NodeStatus::FAILURE);
    // No case writes controller_id, not even a succeeding condition.
    EXPECT_TRUE(unwritten(*fixture.blackboard(), "controller_id"));
  }
}

std::vector<RunModeSource> runModeSources() {
  std::vector<RunModeSource> sources;
  // intEntry and textEntry return seeders that store run_mode as an int or as text. TextEntry202
  // shows that a numeric string entry still reaches the int port.
  auto intEntry = [](int value) {
    return [value](BT::Blackboard& blackboard) { blackboard.set<int>("run_mode", value); };
  };
  auto textEntry = [](const std::string& text) {
    return [text](BT::Blackboard& blackboard) { blackboard.set<std::string>("run_mode", text); };
  };
  const auto nothing = [](BT::Blackboard&) {};
  for (const ConditionNode& condition : kConditions) {
    sources.push_back({"IntEntry" + std::to_string(condition.run_mode),
                       intEntry(condition.run_mode), "{run_mode}", condition.id});
  }
  sources.push_back({"IntEntryOutsideTheEnumeration3", intEntry(3), "{run_mode}", std::nullopt});
  sources.push_back({"IntEntryNegative", intEntry(-1), "{run_mode}", std::nullopt});
  // With the attribute left out, the port default "0" applies, which matches IsNavigate.
  sources.push_back({"AttributeLeftOutDefaultsToNavigation", nothing, "", "IsNavigate"});
  // A port bound to an entry that is never written makes every condition fail.
  sources.push_back({"BoundEntryNeverWritten", nothing, "{run_mode}", std::nullopt});
  sources.push_back({"TextEntry202", textEntry("202"), "{run_mode}",
                     "IsNavigationForDynamicCoverageResiduesZones"});
  // Text that is not a number, whether in an entry or as a literal, makes every condition fail
  // rather than throw.
  sources.push_back({"TextEntryClean", textEntry("clean"), "{run_mode}", std::nullopt});
  sources.push_back({"Literal400", nothing, "400", "IsFixedDistanceNavigate"});
  sources.push_back({"Literal0", nothing, "0", "IsNavigate"});
  sources.push_back({"LiteralNotANumber", nothing, "navigation", std::nullopt});
  return sources;
}

INSTANTIATE_TEST_SUITE_P(Table, ConditionsAgainstRunModes, ::testing::ValuesIn(runModeSources()),
                         velmora::testing::CaseName());

// ---- SetRunMode -------------------------------------------------------------------------

struct WordCase {
  std::string name;
  std::string attributes;
  std::optional<int> written;  // nullopt: the entry stays absent
};

class SetRunModeWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(SetRunModeWords, WritesOnlyForTheExactWords) {
  const WordCase& word = GetParam();
  RunModeTree fixture;
  fixture.build("<SetRunMode " + word.attributes + "/>");
  // SetRunMode succeeds on every word, matched or not. Only the exact lower-case words clean and
  // navigation write run_mode, as 1 and 0.
  EXPECT_EQ(fixture.tickOnce(), NodeStatus::SUCCESS);
  if (word.written) {
    EXPECT_EQ(fixture.blackboard()->get<int>("run_mode"), *word.written);
  } else {
    // getAny yields nullptr when no entry with that key exists.
    EXPECT_EQ(fixture.blackboard()->getAny("run_mode"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetRunModeWords,
    ::testing::Values(WordCase{"Clean", "run_mode=\"clean\"", 1},
                      WordCase{"Navigation", "run_mode=\"navigation\"", 0},
                      WordCase{"CapitalLetter", "run_mode=\"Clean\"", std::nullopt},
                      WordCase{"UpperCase", "run_mode=\"NAVIGATION\"", std::nullopt},
                      WordCase{"LeadingBlank", "run_mode=\" clean\"", std::nullopt},
                      WordCase{"TrailingBlank", "run_mode=\"navigation \"", std::nullopt},
                      WordCase{"EmptyText", "run_mode=\"\"", std::nullopt},
                      WordCase{"AttributeLeftOut", "", std::nullopt},
                      WordCase{"BoundEntryNeverWritten", "run_mode=\"{word}\"", std::nullopt}),
    velmora::testing::CaseName());

TEST(SetRunMode, EveryMatchingTickWritesOverTheHostsEntry) {
  RunModeTree fixture;
  fixture.blackboard()->set<int>("run_mode", 201);
  fixture.build("<SetRunMode run_mode=\"clean\"/>");
  EXPECT_EQ(fixture.tickOnce(), NodeStatus::SUCCESS);
  EXPECT_EQ(fixture.blackboard()->get<int>("run_mode"), 1);
  // The host's 5 is overwritten with 1 again, so the write happens on every matching tick, not
  // only the first.
  fixture.blackboard()->set<int>("run_mode", 5);
  EXPECT_EQ(fixture.tickOnce(), NodeStatus::SUCCESS);
  EXPECT_EQ(fixture.blackboard()->get<int>("run_mode"), 1);
}

TEST(SetRunMode, WordFromATextEntryWorksLikeTheLiteral) {
  RunModeTree fixture;
  fixture.blackboard()->set<std::string>("mode_word", "clean");
  fixture.build("<SetRunMode run_mode=\"{mode_word}\"/>");
  EXPECT_EQ(fixture.tickOnce(), NodeStatus::SUCCESS);
  EXPECT_EQ(fixture.blackboard()->get<int>("run_mode"), 1);
  fixture.blackboard()->set<std::string>("mode_word", "navigation");
  EXPECT_EQ(fixture.tickOnce(), NodeStatus::SUCCESS);
  EXPECT_EQ(fixture.blackboard()->get<int>("run_mode"), 0);
}

TEST(SetRunMode, ConditionsLaterInTheTreeSeeTheWrittenMode) {
  // clean writes 1, so in the same Sequence IsFollowPath (mode 1) succeeds and IsNavigate (mode 0)
  // fails.
  for (const auto& [condition, expected] :
       {std::pair{"IsFollowPath", NodeStatus::SUCCESS}, {"IsNavigate", NodeStatus::FAILURE}}) {
    SCOPED_TRACE(condition);
    RunModeTree fixture;
    fixture.build(std::string("<Sequence><SetRunMode run_mode=\"clean\"/><") + condition +
                  " run_mode=\"{run_mode}\"/></Sequence>");
    EXPECT_EQ(fixture.tickOnce(), expected);
  }
}

// The parser gives a bound key the port's type when it builds the tree, so the entry that
// SetRunMode writes cannot also be the text it reads.
TEST(SetRunMode, PortBoundToAnIntRunModeEntryFailsAtTreeCreation) {
  RunModeTree fixture;
  fixture.blackboard()->set<int>("run_mode", 0);
  EXPECT_THAT([&] { fixture.build("<SetRunMode run_mode=\"{run_mode}\"/>"); },
              ::testing::ThrowsMessage<BT::RuntimeError>(::testing::StrEq(
                  "The creation of the tree failed because the port [run_mode] was initially "
                  "created with type [int] and, later type [std::string] was used somewhere "
                  "else.")));
  // The failed build leaves the int entry as it was.
  EXPECT_EQ(fixture.blackboard()->get<int>("run_mode"), 0);
}

TEST(SetRunMode, MatchingWordInATextRunModeEntryThrowsAndKeepsTheText) {
  RunModeTree fixture;
  // run_mode does not exist when the tree is built, so creation succeeds. SetBlackboard then
  // stores the text clean, and SetRunMode reads that word and tries to write the int 1 under the
  // same key.
  fixture.build(
      "<Sequence><SetBlackboard output_key=\"run_mode\" value=\"clean\"/>"
      "<SetRunMode run_mode=\"{run_mode}\"/></Sequence>");
  EXPECT_THAT([&] { fixture.tickOnce(); },
              ::testing::ThrowsMessage<BT::LogicError>(::testing::StartsWith(
                  "Blackboard::set() failed: once declared, the type of a port shall not change. "
                  "Declared type [std::string] != current type [int]")));
  EXPECT_EQ(fixture.blackboard()->get<std::string>("run_mode"), "clean");
}

// ---- Node types and halts ---------------------------------------------------------------

TEST(RunModeNodes, HaltResetsTheActionNodesButNotTheConditionNode) {
  struct HaltCase {
    std::string xml;
    BT::NodeType type;
    NodeStatus after_halt;
  };
  // IsFollowPath and SetRunMode register as ACTION and return to IDLE when halted, while the
  // CONDITION node IsFixedDistanceNavigate keeps SUCCESS.
  for (const HaltCase& halt_case :
       {HaltCase{"<IsFollowPath run_mode=\"1\"/>", BT::NodeType::ACTION, NodeStatus::IDLE},
        HaltCase{"<SetRunMode run_mode=\"clean\"/>", BT::NodeType::ACTION, NodeStatus::IDLE},
        HaltCase{"<IsFixedDistanceNavigate run_mode=\"400\"/>", BT::NodeType::CONDITION,
                 NodeStatus::SUCCESS}}) {
    SCOPED_TRACE(halt_case.xml);
    RunModeTree fixture;
    BT::TreeNode* node = fixture.build(halt_case.xml).rootNode();
    EXPECT_EQ(node->type(), halt_case.type);
    // Ticked directly: the tree's own tick would set its root back to IDLE.
    ASSERT_EQ(node->executeTick(), NodeStatus::SUCCESS);
    node->halt();
    EXPECT_EQ(node->status(), halt_case.after_halt);
  }
}

}  // namespace
