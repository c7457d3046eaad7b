// The tree vocabulary of the main-road plugins: node ID, kind and every port as the manifest
// registers it (direction, default and description as text, the type compared on its own).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "geometry_msgs/msg/point32.hpp"
#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "std_msgs/msg/int16.hpp"
#include "std_msgs/msg/int32.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace {

using ::testing::UnorderedElementsAreArray;
using Points = std::vector<geometry_msgs::msg::Point32>;
using velmora_nav_protocol::action::GlobalPlanning_Result;
using velmora_nav_protocol::action::LocalPlanning_Result;

// One expected node: the plugin library stem, the node ID it must register, the text form of each
// port, and the C++ type expected for each port named in `types`.
struct NodeVocabulary {
  // Library stem only; the test loads it as "lib" + stem + ".so".
  const char* plugin;
  const char* id;
  // "name direction [default] description", one per port.
  std::vector<std::string> ports;
  // Ports left out of this map keep their type unchecked; the common `server_timeout` type is
  // checked on its own after the port loop.
  std::map<std::string, std::type_index> types;
};

// Gives each table entry a std::type_index, which compares with == against the type a port
// reports, so tables and manifest can be matched directly.
template <typename T>
std::type_index type() {
  return std::type_index(typeid(T));
}

// Renders a registered port in the same layout as the tables. For example, an input "exec_timeout"
// with default "0" and an empty description gives "exec_timeout Input [0] ", trailing space
// included, and the table text must match it character for character.
std::string describe(const std::string& name, const BT::PortInfo& info) {
  return name + " " + BT::toStr(info.direction()) + " [" + info.defaultValue() + "] " +
         info.description();
}

// The two ports every action-client node gets on top of its own; `server_timeout` has an empty
// default and description, so its text ends in a space.
const std::vector<std::string> kTemplatePorts = {"server_name Input [] Action server name",
                                                 "server_timeout Input [] "};

// Takes the list by value so a braced list can be extended in place; appending at the end is
// enough because the test compares without regard to order.
std::vector<std::string> withTemplatePorts(std::vector<std::string> ports) {
  ports.insert(ports.end(), kTemplatePorts.begin(), kTemplatePorts.end());
  return ports;
}

// Descriptions are compared exactly, spacing and spelling included, so any change to a registered
// description must be copied here verbatim.
const std::vector<NodeVocabulary> kVocabularies = {
    {"plugin_global_planning",
     "GlobalPlanning",
     withTemplatePorts({
         "goal_mode_result Output [] goal mode of Destination to plan to",
         "action_id_result Output [] action id of Destination to plan to",
         "global_result Output [] Path created by GlobalPlanningAction node",
         "teb_input Output [] Path created by GlobalPlanningAction node in LocalPlanningResult",
         "covered_point_output_global Output []  transfer covered point to local planning",
         "err_num Output [] error number to return if failed",
         "goal_poses Input [] Destination to plan to",
         "planning_id Input [] ",
         "goal_mode Input [] goal mode of Destination to plan to",
         "action_id Input [] action id from task center",
         "exec_timeout Input [0] ",
         "goal_zone Input [] goal zone of Destination to plan to",
         "covered_point_input_global Input [] covered point fron task center",
     }),
     {{"goal_mode_result", type<std_msgs::msg::Int16>()},
      {"action_id_result", type<std_msgs::msg::Int32>()},
      {"global_result", type<GlobalPlanning_Result>()},
      {"teb_input", type<LocalPlanning_Result>()},
      {"covered_point_output_global", type<Points>()},
      {"err_num", type<int>()},
      {"goal_poses", type<std::vector<geometry_msgs::msg::PoseStamped>>()},
      {"planning_id", type<std::string>()},
      {"goal_mode", type<std_msgs::msg::Int16>()},
      {"action_id", type<std_msgs::msg::Int32>()},
      {"exec_timeout", type<int>()},
      {"goal_zone", type<Points>()},
      {"covered_point_input_global", type<Points>()}}},
    {"plugin_local_planning",
     "LocalPlanning",
     withTemplatePorts({
         "global_result Input [] Path created by GlobalPlanningAction node",
         "planning_id Input [] ",
         "goal_mode_result Input [] ",
         "action_id_result Input [] ",
         "goal_zones Input [] ",
         "covered_point_input_local Input [] get covered point global planning",
         "exec_timeout Input [0] ",
         "action_id_to_planner Output [] ",
         "covered_point_output_local Output [] transfer covered point to the planner",
         "local_result Output [] Path created by LocalPlanningResult node",
     }),
     {{"global_result", type<GlobalPlanning_Result>()},
      {"planning_id", type<std::string>()},
      {"goal_mode_result", type<std_msgs::msg::Int16>()},
      {"action_id_result", type<std_msgs::msg::Int32>()},
      {"goal_zones", type<std::vector<geometry_msgs::msg::Polygon>>()},
      {"covered_point_input_local", type<Points>()},
      {"exec_timeout", type<int>()},
      {"action_id_to_planner", type<std_msgs::msg::Int32>()},
      {"covered_point_output_local", type<Points>()},
      {"local_result", type<LocalPlanning_Result>()}}},
    {"plugin_control_to_goal",
     "ControlToGoal",
     withTemplatePorts({
         "local_result Input [] Path created by GlobalPlanningAction node",
         "controller_id Input [] ",
         "exec_timeout Input [0] ",
         "control_rate Input [0] ",
     }),
     {{"local_result", type<LocalPlanning_Result>()},
      {"controller_id", type<std::string>()},
      {"exec_timeout", type<int>()},
      {"control_rate", type<int>()}}},
};

// A fresh factory per plugin keeps one plugin's manifests out of the next one's check.
TEST(MainRoadPorts, EachPluginRegistersItsActionWithExactlyItsPorts) {
  for (const auto& vocabulary : kVocabularies) {
    // Labels every failure inside this iteration with the node ID being checked.
    SCOPED_TRACE(vocabulary.id);
    BT::BehaviorTreeFactory factory;
    // The file name has no directory, so the shared library is found through the dynamic loader's
    // search path.
    factory.registerFromPlugin(std::string("lib") + vocabulary.plugin + ".so");
    // at() throws if the plugin did not register this ID, which fails the test there.
    const auto& manifest = factory.manifests().at(vocabulary.id);
    EXPECT_EQ(manifest.type, BT::NodeType::ACTION);

    std::vector<std::string> registered;
    // Every registered port is rendered, so a port missing from the table also shows up in the
    // unordered comparison below.
    for (const auto& [name, info] : manifest.ports) {
      registered.push_back(describe(name, info));
      const auto expected_type = vocabulary.types.find(name);
      if (expected_type != vocabulary.types.end()) {
        // An ASSERT returns from the whole test body, so a port registered without a type also
        // skips the plugins still to come in the loop.
        ASSERT_NE(info.type(), nullptr) << name;
        EXPECT_EQ(std::type_index(*info.type()), expected_type->second) << name;
      }
    }
    // Passes only when both sides hold the same texts in any order; a missing port and an extra
    // port both fail it.
    EXPECT_THAT(registered, UnorderedElementsAreArray(vocabulary.ports));
    // The common timeout port must carry milliseconds for every plugin, whatever unit the
    // node-specific limits use.
    EXPECT_EQ(std::type_index(*manifest.ports.at("server_timeout").type()),
              type<std::chrono::milliseconds>());
  }
}

}  // namespace
