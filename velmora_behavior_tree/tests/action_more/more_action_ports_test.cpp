// The tree vocabulary of the eight plugins: node IDs, kinds and ports (names, directions, types,
// defaults, descriptions), as their manifests register them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "manifest_check.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace {

using BT::PortDirection;
using velmora_nav_protocol::action::GlobalPlanning_Result;
using velmora_nav_protocol::action::LocalPlanning_Result;
using Poses = std::vector<geometry_msgs::msg::PoseStamped>;
using Polygon = geometry_msgs::msg::Polygon;
using Milliseconds = std::chrono::milliseconds;

using Port = velmora::testing::ExpectedPort;

// One registration to check: plugin library, tree ID and the complete expected port list.
struct NodeType {
  const char* plugin;
  const char* id;
  std::vector<Port> ports;
};

// Port types are compared as `std::type_index` values.
template <typename T>
std::type_index type() {
  return std::type_index(typeid(T));
}

// Ports shared by several nodes, defined once so each node's list only names them.
const Port kServerName{"server_name", PortDirection::INPUT, type<std::string>(), "",
                       "Action server name"};
const Port kServerTimeout{"server_timeout", PortDirection::INPUT, type<Milliseconds>(), "", ""};
const Port kControllerId{"controller_id", PortDirection::INPUT, type<std::string>(), "", ""};
// Defaults are compared as text. `exec_timeout` and `control_rate` are the only shared ports
// registered with a default, "0".
const Port kExecTimeout{"exec_timeout", PortDirection::INPUT, type<int>(), "0", ""};
const Port kControlRate{"control_rate", PortDirection::INPUT, type<int>(), "0", ""};
const Port kGoalPoses{"goal_poses", PortDirection::INPUT, type<Poses>(), "",
                      "Destination to plan to"};
const Port kLiftFrame{"lift_frame", PortDirection::INPUT, type<Polygon>(), "", "lift inner frame"};
const Port kErrNum{"err_num", PortDirection::OUTPUT, type<int>(), "",
                   "error number to return if failed"};

// Eight entries. Double defaults appear in six-decimal text form, such as "0.150000". The lift
// nodes list no `exec_timeout`, and CropPathPoint lists `exec_timeout` without `controller_id` or
// `control_rate`.
const std::vector<NodeType> kNodeTypes = {
    {"plugin_control_spin",
     "ControlSpin",
     {{"global_result", PortDirection::INPUT, type<GlobalPlanning_Result>(), "",
       "Path created by GlobalPlanningAction node"},
      {"local_result", PortDirection::INPUT, type<LocalPlanning_Result>(), "",
       "Path created by GlobalPlanningAction node"},
      {"type", PortDirection::INPUT, type<std::string>(), "", ""},
      kControllerId,
      kExecTimeout,
      kControlRate,
      kServerName,
      kServerTimeout}},
    {"plugin_recovery_straight",
     "RecoveryStraight",
     {{"straight_dist", PortDirection::INPUT, type<double>(), "0.150000", "Distance to backup"},
      {"straight_speed", PortDirection::INPUT, type<double>(), "0.025000",
       "Speed at which to backup"},
      kControllerId,
      kExecTimeout,
      kControlRate,
      kServerName,
      kServerTimeout}},
    {"plugin_recovery_wait",
     "RecoveryWait",
     {{"wait_duration", PortDirection::INPUT, type<double>(), "1.000000", "Wait time"},
      kControllerId,
      kExecTimeout,
      kControlRate,
      kServerName,
      kServerTimeout}},
    {"plugin_recovery_spin",
     "RecoverySpin",
     {{"spin_dist", PortDirection::INPUT, type<double>(), "0.025000", ""},
      kControllerId,
      kExecTimeout,
      kControlRate,
      kServerName,
      kServerTimeout}},
    {"plugin_lift_free", "IsGlobalFree", {kGoalPoses, kErrNum, kServerName, kServerTimeout}},
    {"plugin_fuzzy_lift_free",
     "IsFuzzyGlobalFree",
     {kGoalPoses,
      kLiftFrame,
      {"task_id", PortDirection::INPUT, type<std::string>(), "", "Id of current task"},
      {"force_enter", PortDirection::INPUT, type<bool>(), "", "force enter lift"},
      {"fuzzy_poses", PortDirection::OUTPUT, type<Poses>(), "", "Fuzzy destination to plan to"},
      kErrNum,
      kServerName,
      kServerTimeout}},
    {"plugin_force_global_path",
     "GenerateForceGlobalPath",
     {kGoalPoses,
      kLiftFrame,
      {"global_result", PortDirection::OUTPUT, type<GlobalPlanning_Result>(), "",
       "Path created by GlobalPlanningAction node"},
      kServerName,
      kServerTimeout}},
    {"plugin_crop_path",
     "CropPathPoint",
     {{"current_goal", PortDirection::INPUT, type<geometry_msgs::msg::PoseStamped>(), "",
       "Destination to plan to"},
      kExecTimeout,
      kServerName,
      kServerTimeout}},
};

// Each entry is checked with `BT::NodeType::ACTION` as the expected kind.
TEST(MoreActionPorts, EachPluginRegistersItsActionWithExactlyItsPorts) {
  for (const auto& node_type : kNodeTypes) {
    velmora::testing::expectPluginRegistersExactly(
        {node_type.plugin, node_type.id, BT::NodeType::ACTION, node_type.ports});
  }
}

}  // namespace
