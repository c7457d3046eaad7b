// The tree vocabulary of the control, run-mode and decision plugins: node IDs, kinds and ports
// (names, directions, types, defaults, descriptions), as their manifests register them.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "manifest_check.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace {

using BT::NodeType;
using BT::PortDirection;
using LocalResult = velmora_nav_protocol::action::LocalPlanning_Result;
using PoseStamped = geometry_msgs::msg::PoseStamped;

using Port = velmora::testing::ExpectedPort;
using Manifest = velmora::testing::ExpectedNode;

// Shorthand for the expected type of a typed port.
template <typename T>
std::type_index type() {
  return velmora::testing::portType<T>();
}

// Shared by every run-mode condition: an int run_mode input with default "0" and a string
// controller_id output, both with empty descriptions.
const std::vector<Port> kRunModeConditionPorts = {
    {"run_mode", PortDirection::INPUT, type<int>(), "0", ""},
    {"controller_id", PortDirection::OUTPUT, type<std::string>(), "", ""}};

// nullopt expects the port to be registered with no type. The description must match exactly,
// including any trailing blank.
Port untypedInput(const char* name, const char* description) {
  return {name, PortDirection::INPUT, std::nullopt, "", description};
}

std::vector<Manifest> manifests() {
  // Each entry gives the plugin library, the node ID it must register, the node kind, and its full
  // port list as name, direction, type, default and description.
  std::vector<Manifest> all = {
      {"plugin_recovery_running",
       "RecoveryRunningNode",
       NodeType::CONTROL,
       {{"number_of_retries", PortDirection::INPUT, type<int>(), "1", "Number of retries"}}},
      {"plugin_dependent", "DependentNode", NodeType::CONTROL, {}},
      {"plugin_once_control", "OnceControl", NodeType::CONTROL, {}},
      {"plugin_set_run_mode",
       "SetRunMode",
       NodeType::ACTION,
       {{"run_mode", PortDirection::INPUT, type<std::string>(), "", ""}}},
      {"plugin_navigation_timeout",
       "CheckNavigateTimeOut",
       NodeType::ACTION,
       {untypedInput("retry_time_out", "retry_time_out "),
        untypedInput("goal_poses", "goal_poses "),
        untypedInput("dist_thershold", "dist_thershold "),
        untypedInput("update_time", "update_time")}},
      {"plugin_local_retry",
       "IsLocalPlanningRetry",
       NodeType::ACTION,
       {untypedInput("retry_times", "retry_times "),
        untypedInput("dist_thershold", "dist_thershold "),
        untypedInput("goal_poses", "goal_poses ")}},
      {"plugin_need_global_plan",
       "NeedToGlobalPlanning",
       NodeType::ACTION,
       {{"local_result", PortDirection::INPUT, type<LocalResult>(), "",
         "Path created by GlobalPlanningAction node"},
        {"global_replan", PortDirection::INPUT, type<bool>(), "", ""}}},
      {"plugin_cond_spin_local",
       "IsSpinLocalPlanning",
       NodeType::ACTION,
       {{"local_result", PortDirection::INPUT, type<LocalResult>(), "",
         "Path created by GlobalPlanningAction node"}}},
      {"plugin_waypoints",
       "WayPointsPlanning",
       NodeType::ACTION,
       {{"current_goal", PortDirection::INPUT, type<PoseStamped>(), "", "Destination to plan to"},
        {"local_result", PortDirection::OUTPUT, type<LocalResult>(), "",
         "Path created by LocalPlanningResult node"}}},
  };
  // Each of these eight plugins is expected to register an ACTION node with
  // kRunModeConditionPorts, and the loop below expands them.
  const std::vector<std::pair<const char*, const char*>> conditions = {
      {"plugin_cond_navigate", "IsNavigate"},
      {"plugin_cond_follow_path", "IsFollowPath"},
      {"plugin_cond_charge", "IsCharge"},
      {"plugin_cond_lift_waiting", "IsLiftWaitingArea"},
      {"plugin_cond_navigate_dynamic", "IsNavigateForDynamic"},
      {"plugin_cond_dynamic_coverage", "IsDynamicCoverage"},
      {"plugin_cond_residue_zones", "IsNavigationForDynamicCoverageResiduesZones"},
      {"plugin_cond_water_uptake", "IsNavigateForWaterUptakeCondition"}};
  for (const auto& [plugin, id] : conditions) {
    all.push_back({plugin, id, NodeType::ACTION, kRunModeConditionPorts});
  }
  // IsFixedDistanceNavigate has the same ports but registers as a CONDITION, which the halt test
  // in run_mode_test.cpp also relies on.
  all.push_back({"plugin_cond_fixed_distance", "IsFixedDistanceNavigate", NodeType::CONDITION,
                 kRunModeConditionPorts});
  return all;
}

TEST(NodeManifests, EachPluginRegistersExactlyItsNodeWithExactlyItsPorts) {
  // Every manifest is checked, including the nine expanded run-mode conditions.
  for (const Manifest& expected : manifests()) {
    velmora::testing::expectPluginRegistersExactly(expected);
  }
}

}  // namespace
