// Field names, order and types of the navigation protocol: the servers are
// built from the same definitions, and a message serialises its fields in
// declaration order, so a swapped or renamed field breaks the wire format.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/crop_path_point.hpp"
#include "velmora_nav_protocol/action/force_global_path.hpp"
#include "velmora_nav_protocol/action/fuzzy_lift_free.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/lift_free.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"
#include "velmora_nav_protocol/msg/path_segment.hpp"
#include "velmora_nav_protocol/msg/plan_set.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace {

using namespace velmora_nav_protocol;

// The generated block-style YAML writes each top-level field on a line of its
// own at column 0, in declaration order; an empty section prints as "null".
template <class Message>
std::vector<std::string> declared_fields() {
  std::ostringstream yaml;
  to_block_style_yaml(Message(), yaml);
  std::vector<std::string> fields;
  std::istringstream lines(yaml.str());
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    if (!line.empty() && line[0] != ' ' && line[0] != '-' && colon != std::string::npos) {
      fields.push_back(line.substr(0, colon));
    }
  }
  return fields;
}

struct Layout {
  std::string message;
  std::function<std::vector<std::string>()> fields;
  std::vector<std::string> expected;
};

TEST(MessageLayout, FieldsAreDeclaredInWireOrder) {
  const std::vector<Layout> layouts{
      {"PathSegment",
       declared_fields<msg::PathSegment>,
       {"header", "poses", "segment_value", "segment_code"}},
      {"PlanSet", declared_fields<msg::PlanSet>, {"header", "text", "segments"}},
      {"GlobalPlanning goal",
       declared_fields<action::GlobalPlanning::Goal>,
       {"goal_poses", "planning_id", "goal_mode", "goal_zone", "action_id", "covered_point"}},
      {"GlobalPlanning result",
       declared_fields<action::GlobalPlanning::Result>,
       {"plan", "goal_zones", "origin_zones", "start_target_yaw", "end_target_yaw", "extra_word",
        "plan_text", "goal_mode", "action_id", "covered_point", "err_code", "post_task_poses",
        "extra_value", "planner_param_a", "planner_param_b"}},
      {"GlobalPlanning feedback", declared_fields<action::GlobalPlanning::Feedback>, {}},
      {"LocalPlanning goal",
       declared_fields<action::LocalPlanning::Goal>,
       {"plan", "goal_zones", "planning_id", "plan_text", "goal_mode", "action_id", "covered_point",
        "max_speed", "planner_param_a", "planner_param_b"}},
      {"LocalPlanning result",
       declared_fields<action::LocalPlanning::Result>,
       {"path", "plan", "result_zones", "start_target_yaw", "end_target_yaw", "ctrl_value",
        "ctrl_flag_a", "is_spin", "extra_flag", "ctrl_flag_b", "extra_number", "covered_point",
        "post_task_poses", "ctrl_flag_c", "ctrl_flag_d", "request_to_global_planning",
        "extra_value"}},
      {"LocalPlanning feedback", declared_fields<action::LocalPlanning::Feedback>, {"extra_word"}},
      {"Controller goal",
       declared_fields<action::Controller::Goal>,
       {"path", "controller_id", "target_yaw", "control_rate", "straight_dist", "straight_speed",
        "spin_dist", "ctrl_value", "ctrl_flag_a", "extra_word", "wait_time", "ctrl_flag_b",
        "ctrl_flag_c", "ctrl_flag_d"}},
      {"Controller result", declared_fields<action::Controller::Result>, {}},
      {"Controller feedback", declared_fields<action::Controller::Feedback>, {"is_success"}},
      {"FuzzyLiftFree goal",
       declared_fields<action::FuzzyLiftFree::Goal>,
       {"goal_pose", "lift_polygon", "extra_flag", "task_id", "force_enter"}},
      {"FuzzyLiftFree result",
       declared_fields<action::FuzzyLiftFree::Result>,
       {"is_free", "always_failure_flag", "always_success_flag", "extra_number", "fuzzy_pose"}},
      {"FuzzyLiftFree feedback", declared_fields<action::FuzzyLiftFree::Feedback>, {}},
      {"LiftFree goal", declared_fields<action::LiftFree::Goal>, {"goal_pose"}},
      {"LiftFree result",
       declared_fields<action::LiftFree::Result>,
       {"is_free", "always_success_flag"}},
      {"LiftFree feedback", declared_fields<action::LiftFree::Feedback>, {}},
      {"ForceGlobalPath goal",
       declared_fields<action::ForceGlobalPath::Goal>,
       {"goal_pose", "lift_polygon"}},
      {"ForceGlobalPath result",
       declared_fields<action::ForceGlobalPath::Result>,
       {"success", "plan"}},
      {"ForceGlobalPath feedback", declared_fields<action::ForceGlobalPath::Feedback>, {}},
      {"CropPathPoint goal", declared_fields<action::CropPathPoint::Goal>, {"goal_pose"}},
      {"CropPathPoint result", declared_fields<action::CropPathPoint::Result>, {"cropped_pose"}},
      {"CropPathPoint feedback", declared_fields<action::CropPathPoint::Feedback>, {}},
      {"MapMark request", declared_fields<srv::MapMark::Request>, {"enable", "mark_name", "zones"}},
      {"MapMark response", declared_fields<srv::MapMark::Response>, {"success"}},
  };
  for (const Layout& layout : layouts) {
    EXPECT_EQ(layout.fields(), layout.expected) << layout.message;
  }
}

// The names above do not show the widths; these are the ones the servers
// must match and an edit could silently change.
template <class Field, class Expected>
constexpr bool is = std::is_same_v<Field, Expected>;
using Result = action::GlobalPlanning::Result;
using Local = action::LocalPlanning::Result;
using ControllerGoal = action::Controller::Goal;
static_assert(is<decltype(msg::PathSegment::segment_value), float>);
static_assert(is<decltype(msg::PathSegment::segment_code), std::int16_t>);
static_assert(is<decltype(Result::goal_mode), std_msgs::msg::Int16>);
static_assert(is<decltype(Result::action_id), std_msgs::msg::Int32>);
static_assert(is<decltype(Result::extra_word), std::int64_t>);
static_assert(is<decltype(Result::err_code), std::int32_t>);
static_assert(is<decltype(Result::start_target_yaw), float>);
static_assert(is<decltype(Result::covered_point), std::vector<geometry_msgs::msg::Point32>>);
static_assert(is<decltype(Local::ctrl_flag_a), std::uint8_t>);
static_assert(is<decltype(Local::extra_number), std::int32_t>);
static_assert(is<decltype(action::LocalPlanning::Feedback::extra_word), std::int64_t>);
static_assert(is<decltype(ControllerGoal::control_rate), std::int32_t>);
static_assert(is<decltype(ControllerGoal::extra_word), std::int32_t>);
static_assert(is<decltype(ControllerGoal::wait_time), std::uint32_t>);
static_assert(is<decltype(action::FuzzyLiftFree::Goal::lift_polygon), geometry_msgs::msg::Polygon>);
static_assert(is<decltype(srv::MapMark::Request::zones), std::vector<geometry_msgs::msg::Polygon>>);

}  // namespace
