// The tree vocabulary of the service and parameter plugins: node IDs, kinds and ports (names,
// directions, types, defaults, descriptions), as their manifests register them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "geometry_msgs/msg/polygon.hpp"
#include "manifest_check.hpp"
#include "run_mode.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"

namespace {

using BT::PortDirection;

// One expected port. The default value and description are compared as written, so "" expects an
// empty string.
struct Port {
  const char* name;
  std::type_index type;
  const char* default_value;
  const char* description;
};

struct NodeType {
  const char* plugin;
  const char* id;
  std::vector<Port> ports;
};

// The type_index each registered port's type is compared against.
template <typename T>
std::type_index type() {
  return std::type_index(typeid(T));
}

// The three SetParameter nodes share these seven ports and differ only in the type of value; for
// example, SetParameterBool's value is bool.
template <typename T>
std::vector<Port> setParameterPorts() {
  return {{"run_mode", type<int>(), "", ""},
          {"default_value", type<std::string>(), "", ""},
          {"target_modes", type<std::string>(), "", ""},
          {"target_value", type<std::string>(), "", ""},
          {"node_name", type<std::string>(), "", ""},
          {"parameter", type<std::string>(), "", ""},
          {"value", type<T>(), "", ""}};
}

// Expected plugin library, registered ID and full port list for each node;
// success_if_service_not_exist is the only port here with a default, "0".
const std::vector<NodeType> kNodeTypes = {
    {"plugin_map_mark",
     "MapMarkNode",
     {{"enable_mode_list", type<std::vector<RunMode>>(), "", "enable run mode list"},
      {"run_mode", type<int>(), "", "run mode"},
      {"mark_name", type<std::string>(), "", "mark_name and mark_zones must set together"},
      {"mark_zones", type<std::vector<geometry_msgs::msg::Polygon>>(), "",
       "polygon_1.x,polygon_1.y...;polygon_2.x,polygon_2.y..."},
      {"global_result", type<velmora_nav_protocol::action::GlobalPlanning_Result>(), "",
       "Path created by GlobalPlanningAction node"},
      {"service_name", type<std::string>(), "", ""},
      {"success_if_service_not_exist", type<bool>(), "0", ""}}},
    {"plugin_set_param_double", "SetParameterDouble", setParameterPorts<double>()},
    {"plugin_set_param_bool", "SetParameterBool", setParameterPorts<bool>()},
    {"plugin_set_param_int", "SetParameterInt", setParameterPorts<int>()},
};

// Every listed port is expected as an INPUT, and every node as an ACTION.
TEST(ServicePorts, EachPluginRegistersItsActionWithExactlyItsInputPorts) {
  for (const auto& node_type : kNodeTypes) {
    std::vector<velmora::testing::ExpectedPort> ports;
    for (const Port& port : node_type.ports) {
      ports.push_back(
          {port.name, PortDirection::INPUT, port.type, port.default_value, port.description});
    }
    velmora::testing::expectPluginRegistersExactly(
        {node_type.plugin, node_type.id, BT::NodeType::ACTION, ports});
  }
}

}  // namespace
