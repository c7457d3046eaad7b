// The SetParameter nodes in trees built by the engine, setting parameters of a simulated
// remote node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "service_test_helpers.hpp"
#include "sim_parameter_node.hpp"
#include "tree_fixture.hpp"

namespace {

using BT::NodeStatus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using velmora::testing::capturedRecords;

// Remote node name: build uses it as node_name unless told otherwise, and setLine hard-codes it in
// the expected text.
constexpr char kRemote[] = "controller_server";
// Longer than the 1000 ms the nodes wait after a failed attempt.
constexpr auto kPastRetryInterval = std::chrono::milliseconds(1200);

class SetParameterTest : public ::testing::Test {
 protected:
  // One parameter for each node type, of type double, bool and int, each starting at zero, so
  // every SetParameter type has a parameter of its own type to set.
  SetParameterTest() {
    remote_.declare("inflation", rclcpp::ParameterValue(0.0));
    remote_.declare("enabled", rclcpp::ParameterValue(false));
    remote_.declare("level", rclcpp::ParameterValue(0));
  }

  // One node of type `id` ("Double", "Bool" or "Int") whose run mode is the entry `run_mode`.
  void build(const std::string& id, const std::string& parameter, const std::string& attributes,
             const std::string& remote = kRemote) {
    // run_mode is bound to the blackboard entry {run_mode}, so setRunMode can change it between
    // ticks without rebuilding the tree.
    fixture_.build("<SetParameter" + id + " node_name=\"" + remote + "\" parameter=\"" + parameter +
                   "\" run_mode=\"{run_mode}\" " + attributes + "/>");
  }

  void setRunMode(int mode) { fixture_.blackboard()->set<int>("run_mode", mode); }

  // Ticks once and returns the status with the log records the tick wrote.
  std::pair<NodeStatus, std::vector<std::string>> tick() {
    NodeStatus status = NodeStatus::IDLE;
    auto records = capturedRecords([&] { status = fixture_.tickOnce(); });
    return {status, records};
  }

  // Values of the sets the remote accepted, in order, with names dropped; tests compare this
  // sequence.
  std::vector<rclcpp::ParameterValue> acceptedValues() const {
    std::vector<rclcpp::ParameterValue> values;
    for (const auto& parameter : remote_.accepted_sets()) {
      values.push_back(parameter.get_parameter_value());
    }
    return values;
  }

  velmora::testing::TreeFixture fixture_{
      {"plugin_set_param_double", "plugin_set_param_bool", "plugin_set_param_int"}};
  velmora::test::SimParameterNode remote_{kRemote};
};

// For example, setLine("level", "5") gives "[INFO] Set level = 5 on node 'controller_server'
// successfully".
std::string setLine(const std::string& parameter, const std::string& value) {
  return "[INFO] Set " + parameter + " = " + value + " on node 'controller_server' successfully";
}

// The *_text fields are how the INFO record prints a value: a double 1.0 prints as "1" and a bool
// as "false" or "true".
struct TargetCase {
  std::string name;
  std::string id;
  std::string parameter;
  std::string values;  // default_value and target_value attributes
  rclcpp::ParameterValue default_value;
  std::string default_text;  // as the INFO line shows it
  rclcpp::ParameterValue target_value;
  std::string target_text;
};

class TargetModes : public SetParameterTest, public ::testing::WithParamInterface<TargetCase> {};

// Mode 201 is listed, so the target is sent. The same mode again succeeds with no record and no
// set. Mode 0 is not listed, so the default is sent. Mode 202 sends the target again. That gives
// target, default, target, with one set per change of run mode.
TEST_P(TargetModes, PickTargetOrDefaultAndSetOncePerRunMode) {
  const TargetCase& param = GetParam();
  build(param.id, param.parameter, "target_modes=\"201,202\" " + param.values);

  setRunMode(201);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::SUCCESS, std::vector<std::string>{setLine(
                                                            param.parameter, param.target_text)}));
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::SUCCESS, std::vector<std::string>{}));
  setRunMode(0);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::SUCCESS, std::vector<std::string>{setLine(
                                                            param.parameter, param.default_text)}));
  setRunMode(202);
  EXPECT_EQ(tick().first, NodeStatus::SUCCESS);

  EXPECT_THAT(acceptedValues(),
              ElementsAre(param.target_value, param.default_value, param.target_value));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetModes,
    ::testing::Values(
        TargetCase{"Double", "Double", "inflation", "default_value=\"0.5\" target_value=\"1.0\"",
                   rclcpp::ParameterValue(0.5), "0.5", rclcpp::ParameterValue(1.0), "1"},
        TargetCase{"Bool", "Bool", "enabled", "default_value=\"0\" target_value=\"1\"",
                   rclcpp::ParameterValue(false), "false", rclcpp::ParameterValue(true), "true"},
        TargetCase{"Int", "Int", "level", "default_value=\"-3\" target_value=\"7\"",
                   rclcpp::ParameterValue(-3), "-3", rclcpp::ParameterValue(7), "7"}),
    velmora::testing::caseName<TargetCase>);

struct BoolTextCase {
  std::string name;
  std::string text;
  bool value;
};

class BoolText : public SetParameterTest, public ::testing::WithParamInterface<BoolTextCase> {};

// The Bool text is read as a number, and the expected results follow truncation toward zero: "0.9"
// and "-0.5" give false; "2.5", "-1" and "1e300" give true.
TEST_P(BoolText, IsTruncatedTowardZero) {
  build("Bool", "enabled",
        "target_modes=\"1\" target_value=\"0\" default_value=\"" + GetParam().text + "\"");
  // Mode 0 is not in target_modes "1", so the default, the text under test, is what gets sent.
  setRunMode(0);
  EXPECT_EQ(tick().first, NodeStatus::SUCCESS);
  EXPECT_THAT(acceptedValues(), ElementsAre(rclcpp::ParameterValue(GetParam().value)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoolText,
    ::testing::Values(BoolTextCase{"Zero", "0", false}, BoolTextCase{"BelowOne", "0.9", false},
                      BoolTextCase{"AboveMinusOne", "-0.5", false}, BoolTextCase{"One", "1", true},
                      BoolTextCase{"Fraction", "2.5", true}, BoolTextCase{"MinusOne", "-1", true},
                      BoolTextCase{"BeyondInt", "1e300", true}),
    velmora::testing::caseName<BoolTextCase>);

// An empty target_modes lists no mode, so both mode 0 and mode 201 get the default 0.25; each mode
// change makes one set, so there are two.
TEST_F(SetParameterTest, EmptyTargetModesSendTheDefaultForEveryMode) {
  build("Double", "inflation", "target_modes=\"\" default_value=\"0.25\" target_value=\"1\"");
  for (int mode : {0, 201}) {
    setRunMode(mode);
    EXPECT_EQ(tick().first, NodeStatus::SUCCESS);
  }
  EXPECT_THAT(acceptedValues(),
              ElementsAre(rclcpp::ParameterValue(0.25), rclcpp::ParameterValue(0.25)));
}

// With no target_modes, the value port is what gets sent.
TEST_F(SetParameterTest, WithoutTargetModesThePortValueIsSent) {
  build("Int", "level", "value=\"5\"");
  setRunMode(0);
  EXPECT_EQ(tick(),
            std::make_pair(NodeStatus::SUCCESS, std::vector<std::string>{setLine("level", "5")}));
  EXPECT_THAT(acceptedValues(), ElementsAre(rclcpp::ParameterValue(5)));
}

// The first tick fails and logs because {level_value} is unset. Setting it does not help the next
// tick, which fails silently inside the retry wait. After kPastRetryInterval, 9 is sent.
TEST_F(SetParameterTest, UnreadableValueSendsNothingAndRetriesAfterTheInterval) {
  build("Int", "level", "value=\"{level_value}\"");
  setRunMode(0);
  const auto [status, records] = tick();
  EXPECT_EQ(status, NodeStatus::FAILURE);
  ASSERT_EQ(records.size(), 1U);
  EXPECT_THAT(records[0], ::testing::StartsWith(
                              "[ERROR] Failed to set parameter level on node 'controller_server': "
                              "no value to set, "));

  fixture_.blackboard()->set<int>("level_value", 9);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::FAILURE, std::vector<std::string>{}));
  EXPECT_THAT(acceptedValues(), IsEmpty());

  std::this_thread::sleep_for(kPastRetryInterval);
  EXPECT_EQ(tick().first, NodeStatus::SUCCESS);
  EXPECT_THAT(acceptedValues(), ElementsAre(rclcpp::ParameterValue(9)));
}

// A missing run_mode port, an entry never written, and -1 all fail twice without writing a record
// or sending a set.
TEST_F(SetParameterTest, NoRunModeFailsSilently) {
  for (const std::string& body :
       {std::string("<SetParameterDouble node_name=\"controller_server\" parameter=\"inflation\" "
                    "value=\"1\"/>"),
        std::string("<SetParameterDouble node_name=\"controller_server\" parameter=\"inflation\" "
                    "value=\"1\" run_mode=\"{never_written}\"/>"),
        std::string("<SetParameterDouble node_name=\"controller_server\" parameter=\"inflation\" "
                    "value=\"1\" run_mode=\"-1\"/>")}) {
    SCOPED_TRACE(body);
    fixture_.build(body);
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(tick(), std::make_pair(NodeStatus::FAILURE, std::vector<std::string>{}));
    }
  }
  EXPECT_THAT(acceptedValues(), IsEmpty());
}

// after_refusal_lifted is the status expected on the retry, once the refusal is cleared.
struct RefusalCase {
  std::string name;
  std::string parameter;
  std::string reason;
  NodeStatus after_refusal_lifted;
};

class RefusedSet : public SetParameterTest, public ::testing::WithParamInterface<RefusalCase> {};

// The remote refuses "inflation". For the Undeclared case the node sets "unknown" instead, and the
// remote's own reason appears. The first tick logs CRITICAL. Clearing the refusal and changing the
// mode still fail silently until the interval passes. The retry then succeeds for inflation but
// still fails for the undeclared name, logging one record either way.
TEST_P(RefusedSet, LogsTheRemoteReasonAndWaitsBeforeTheNextAttempt) {
  const RefusalCase& param = GetParam();
  remote_.refuse("inflation", "speed locked by safety");
  build("Double", param.parameter, "value=\"0.75\"");
  setRunMode(201);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::FAILURE,
                                   std::vector<std::string>{
                                       "[CRITICAL] Failed to set parameter on node "
                                       "'controller_server': " +
                                       param.reason + ", may slow down the behavior tree!"}));

  // Neither an accepting remote nor a new run mode cuts the wait short.
  remote_.refuse("inflation", "");
  setRunMode(0);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::FAILURE, std::vector<std::string>{}));
  EXPECT_THAT(acceptedValues(), IsEmpty());

  std::this_thread::sleep_for(kPastRetryInterval);
  const auto [status, records] = tick();
  EXPECT_EQ(status, param.after_refusal_lifted);
  EXPECT_EQ(records.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSet,
    ::testing::Values(RefusalCase{"BySetCallback", "inflation", "speed locked by safety",
                                  NodeStatus::SUCCESS},
                      RefusalCase{"Undeclared", "unknown",
                                  "parameter 'unknown' cannot be set because it was not "
                                  "declared",
                                  NodeStatus::FAILURE}),
    velmora::testing::caseName<RefusalCase>);

// "late" does not exist at build time: building writes a WARN and the first tick an ERROR.
// Creating the node and changing the mode does not help until the retry wait passes; then 4 is
// set.
TEST_F(SetParameterTest, RemoteNodeDownFailsUntilARetryFindsIt) {
  const auto build_records = capturedRecords([&] { build("Int", "level", "value=\"4\"", "late"); });
  EXPECT_THAT(build_records,
              ElementsAre("[WARN] Parameter service not available for node 'late' after waiting"));
  setRunMode(0);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::FAILURE,
                                   std::vector<std::string>{
                                       "[ERROR] Failed to set parameter on node 'late': service is "
                                       "not ready"}));

  velmora::test::SimParameterNode late("late");
  late.declare("level", rclcpp::ParameterValue(0));
  setRunMode(1);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::FAILURE, std::vector<std::string>{}));
  EXPECT_THAT(late.accepted_sets(), IsEmpty());

  std::this_thread::sleep_for(kPastRetryInterval);
  EXPECT_EQ(tick().first, NodeStatus::SUCCESS);
  ASSERT_EQ(late.accepted_sets().size(), 1U);
  EXPECT_EQ(late.accepted_sets()[0].as_int(), 4);
}

// With answers delayed 500 ms, the first tick still succeeds and logs at once, and the second
// sends nothing. The loop then polls for up to 5 s until the remote applies the value.
TEST_F(SetParameterTest, SlowRemoteCountsAsSetAndIsNotAskedAgain) {
  remote_.delay_answers(std::chrono::milliseconds(500));
  build("Double", "inflation", "value=\"2.5\"");
  setRunMode(0);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::SUCCESS,
                                   std::vector<std::string>{setLine("inflation", "2.5")}));
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::SUCCESS, std::vector<std::string>{}));

  // The request did reach the remote node, which applies it once it gets to it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (remote_.accepted_sets().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_THAT(acceptedValues(), ElementsAre(rclcpp::ParameterValue(2.5)));
}

struct BadTargetModesCase {
  std::string name;
  std::string target_modes;
};

class BadTargetModes : public SetParameterTest,
                       public ::testing::WithParamInterface<BadTargetModesCase> {};

// Each text makes std::stoi throw: invalid_argument for an empty item or a word, out_of_range for
// 99999999999. Building logs its what() "stoi" once, and after that every tick fails without a
// record.
TEST_P(BadTargetModes, AreReportedOnceAndTheNodeAlwaysFails) {
  // No default or target value: the constructor stops before it would need them.
  const auto build_records = capturedRecords(
      [&] { build("Double", "inflation", "target_modes=\"" + GetParam().target_modes + "\""); });
  EXPECT_THAT(build_records, ElementsAre("[CRITICAL] Failed to parse target modes: stoi"));
  setRunMode(0);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::FAILURE, std::vector<std::string>{}));
  setRunMode(1);
  EXPECT_EQ(tick(), std::make_pair(NodeStatus::FAILURE, std::vector<std::string>{}));
  EXPECT_THAT(acceptedValues(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadTargetModes,
                         ::testing::Values(BadTargetModesCase{"EmptyItem", "1,,2"},
                                           BadTargetModesCase{"LeadingComma", ",1"},
                                           BadTargetModesCase{"Word", "navigation"},
                                           BadTargetModesCase{"OutOfRange", "1,99999999999"}),
                         velmora::testing::caseName<BadTargetModesCase>);

// error_type is compared with typeid of the caught exception, so a match needs that exact class,
// not a base class.
struct BadValueCase {
  std::string name;
  std::string id;
  std::string values;
  const std::type_info& error_type;
  std::string what;
};

class BadValues : public SetParameterTest, public ::testing::WithParamInterface<BadValueCase> {};

// Default and target values are parsed while the tree is built. Missing or non-numeric text makes
// std::stod or std::stoi throw out of build, and Bool uses stod, so "true" is rejected.
// "99999999999" is past int range, so stoi gives std::out_of_range.
TEST_P(BadValues, MakeTheTreeBuildThrow) {
  const BadValueCase& param = GetParam();
  try {
    build(param.id, "inflation", "target_modes=\"1\" " + param.values);
    ADD_FAILURE() << "the tree was built";
  } catch (const std::exception& error) {
    EXPECT_EQ(typeid(error), param.error_type);
    EXPECT_STREQ(error.what(), param.what.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadValues,
    ::testing::Values(
        BadValueCase{"DoubleDefaultMissing", "Double", "target_value=\"1\"",
                     typeid(std::invalid_argument), "stod"},
        BadValueCase{"DoubleTargetWord", "Double", "default_value=\"1\" target_value=\"high\"",
                     typeid(std::invalid_argument), "stod"},
        BadValueCase{"BoolTargetWord", "Bool", "default_value=\"0\" target_value=\"true\"",
                     typeid(std::invalid_argument), "stod"},
        BadValueCase{"IntOutOfRange", "Int", "default_value=\"99999999999\" target_value=\"1\"",
                     typeid(std::out_of_range), "stoi"},
        BadValueCase{"IntTargetMissing", "Int", "default_value=\"1\"",
                     typeid(std::invalid_argument), "stoi"}),
    velmora::testing::caseName<BadValueCase>);

}  // namespace
