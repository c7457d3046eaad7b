// Default values and whole-value copies of the navigation protocol messages:
// the nodes build goals from default-constructed messages and move results
// through the blackboard as whole values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry_msgs/msg/pose_stamped.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/crop_path_point.hpp"
#include "velmora_nav_protocol/action/force_global_path.hpp"
#include "velmora_nav_protocol/action/fuzzy_lift_free.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/lift_free.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace {

using geometry_msgs::msg::PoseStamped;
using namespace velmora_nav_protocol::action;

// Checks every field of a default PoseStamped: zero stamp, empty frame, the origin, and the
// identity quaternion, whose w is 1.
void expect_default_pose(const PoseStamped& pose) {
  EXPECT_EQ(pose.header.stamp.sec, 0);
  EXPECT_EQ(pose.header.stamp.nanosec, 0u);
  EXPECT_EQ(pose.header.frame_id, "");
  EXPECT_EQ(pose.pose.position.x, 0.0);
  EXPECT_EQ(pose.pose.position.y, 0.0);
  EXPECT_EQ(pose.pose.position.z, 0.0);
  EXPECT_EQ(pose.pose.orientation.x, 0.0);
  EXPECT_EQ(pose.pose.orientation.y, 0.0);
  EXPECT_EQ(pose.pose.orientation.z, 0.0);
  EXPECT_EQ(pose.pose.orientation.w, 1.0);
}

TEST(MessageDefaults, LocalPlanningResultIsEmptyAndAsksForNothing) {
  // A default result: every sequence empty, every number zero and every flag false,
  // request_to_global_planning included.
  const LocalPlanning_Result result;

  EXPECT_TRUE(result.path.poses.empty());
  EXPECT_EQ(result.path.header.frame_id, "");
  EXPECT_EQ(result.path.segment_value, 0.0f);
  EXPECT_EQ(result.path.segment_code, 0);
  EXPECT_TRUE(result.plan.segments.empty());
  EXPECT_EQ(result.plan.text, "");
  EXPECT_TRUE(result.result_zones.empty());
  EXPECT_EQ(result.start_target_yaw, 0.0f);
  EXPECT_EQ(result.end_target_yaw, 0.0f);
  EXPECT_EQ(result.ctrl_value, 0.0f);
  EXPECT_EQ(result.ctrl_flag_a, 0);
  EXPECT_FALSE(result.is_spin);
  EXPECT_FALSE(result.extra_flag);
  EXPECT_EQ(result.ctrl_flag_b, 0);
  EXPECT_EQ(result.extra_number, 0);
  EXPECT_TRUE(result.covered_point.empty());
  EXPECT_TRUE(result.post_task_poses.empty());
  EXPECT_EQ(result.ctrl_flag_c, 0);
  EXPECT_EQ(result.ctrl_flag_d, 0);
  EXPECT_FALSE(result.request_to_global_planning);
  EXPECT_EQ(result.extra_value, 0.0f);
}

// Every place a default pose can come from: a pose member of a default goal or
// result, and a pose added to a sequence by resize().
TEST(MessageDefaults, EveryDefaultPoseFacesAlongXWithWOne) {
  // Each lambda builds a fresh message, so each pose really comes from its own default path.
  const std::vector<std::pair<std::string, std::function<PoseStamped()>>> sources{
      {"PoseStamped", [] { return PoseStamped(); }},
      {"FuzzyLiftFree goal", [] { return FuzzyLiftFree::Goal().goal_pose; }},
      {"FuzzyLiftFree result", [] { return FuzzyLiftFree::Result().fuzzy_pose; }},
      {"LiftFree goal", [] { return LiftFree::Goal().goal_pose; }},
      {"ForceGlobalPath goal", [] { return ForceGlobalPath::Goal().goal_pose; }},
      {"CropPathPoint goal", [] { return CropPathPoint::Goal().goal_pose; }},
      {"CropPathPoint result", [] { return CropPathPoint::Result().cropped_pose; }},
      {"GlobalPlanning goal_poses after resize",
       [] {
         GlobalPlanning::Goal goal;
         goal.goal_poses.resize(2);
         // back() is an element that resize() default-constructed, not one built by hand.
         return goal.goal_poses.back();
       }},
      {"PathSegment poses after resize",
       [] {
         velmora_nav_protocol::msg::PathSegment segment;
         segment.poses.resize(3);
         return segment.poses.back();
       }},
  };
  for (const auto& [source, make_pose] : sources) {
    // Names the source in any failure reported from expect_default_pose.
    SCOPED_TRACE(source);
    expect_default_pose(make_pose());
  }
}

TEST(MessageDefaults, GoalNumbersStartAtZero) {
  const Controller::Goal controller;
  EXPECT_TRUE(controller.path.poses.empty());
  EXPECT_EQ(controller.controller_id, "");
  // The five float members share one check; any non-zero one fails it.
  for (const float value :
       {controller.target_yaw, controller.straight_dist, controller.straight_speed,
        controller.spin_dist, controller.ctrl_value}) {
    EXPECT_EQ(value, 0.0f);
  }
  EXPECT_EQ(controller.control_rate, 0);
  EXPECT_EQ(controller.extra_word, 0);
  EXPECT_EQ(controller.wait_time, 0u);
  // The four flags are checked together through their sum.
  EXPECT_EQ(controller.ctrl_flag_a + controller.ctrl_flag_b + controller.ctrl_flag_c +
                controller.ctrl_flag_d,
            0);

  const FuzzyLiftFree::Goal fuzzy;
  EXPECT_TRUE(fuzzy.lift_polygon.points.empty());
  EXPECT_FALSE(fuzzy.extra_flag);
  EXPECT_FALSE(fuzzy.force_enter);

  const GlobalPlanning::Goal global;
  // goal_mode and action_id are wrapped messages, so their numbers sit in .data.
  EXPECT_EQ(global.goal_mode.data, 0);
  EXPECT_EQ(global.action_id.data, 0);

  const LocalPlanning::Goal local;
  EXPECT_EQ(local.max_speed, 0.0f);
  EXPECT_EQ(local.planner_param_a, 0.0f);
  EXPECT_EQ(local.planner_param_b, 0.0f);

  const velmora_nav_protocol::srv::MapMark::Request request;
  EXPECT_FALSE(request.enable);
  EXPECT_EQ(request.mark_name, "");
  EXPECT_TRUE(request.zones.empty());
  // A default response reports failure.
  EXPECT_FALSE(velmora_nav_protocol::srv::MapMark::Response().success);
}

// The blackboard stores results by value: what a copy drops, no later node
// and no server ever sees.
class WholeResultCopy : public ::testing::Test {
 protected:
  // Sets fields away from their defaults (frame "map", x 1.5, segment_value 0.25, segment_code
  // -7). A copy that dropped or reset any of them would then compare unequal.
  static velmora_nav_protocol::msg::PathSegment segment_with_unread_fields() {
    velmora_nav_protocol::msg::PathSegment segment;
    segment.header.frame_id = "map";
    segment.poses.resize(1);
    segment.poses[0].pose.position.x = 1.5;
    segment.segment_value = 0.25f;
    segment.segment_code = -7;
    return segment;
  }

  static GlobalPlanning_Result global_result() {
    GlobalPlanning_Result result;
    result.plan.text = "plan";
    result.plan.segments.push_back(segment_with_unread_fields());
    // The value only has to differ from the default 0.
    result.extra_word = 0x0123456789abcdefLL;
    result.extra_value = -3.5f;
    result.err_code = 12;
    return result;
  }

  static LocalPlanning_Result local_result() {
    LocalPlanning_Result result;
    result.path = segment_with_unread_fields();
    result.result_zones.resize(2);
    result.result_zones[1].points.resize(1);
    result.result_zones[1].points[0].y = 4.0f;
    result.extra_flag = true;
    result.extra_number = -42;
    result.extra_value = 9.75f;
    result.is_spin = true;
    return result;
  }
};

TEST_F(WholeResultCopy, GlobalPlanningResultKeepsFieldsNoNodeReads) {
  const GlobalPlanning_Result original = global_result();
  GlobalPlanning_Result assigned;
  assigned = original;
  // Copied now and moved from in the loop's list below, so the move constructor is covered too.
  GlobalPlanning_Result moved_from = original;

  // Three copies, made by copy construction, assignment and move construction. Each must equal the
  // original and keep the fields set above.
  for (const GlobalPlanning_Result& copy :
       {GlobalPlanning_Result(original), assigned, GlobalPlanning_Result(std::move(moved_from))}) {
    // operator== of generated ROS 2 messages compares every member, so this alone covers all
    // fields; the checks after it name the fields that matter.
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.extra_word, 0x0123456789abcdefLL);
    EXPECT_EQ(copy.extra_value, -3.5f);
    ASSERT_EQ(copy.plan.segments.size(), 1u);
    EXPECT_EQ(copy.plan.segments[0].segment_value, 0.25f);
    EXPECT_EQ(copy.plan.segments[0].segment_code, -7);
  }
}

TEST_F(WholeResultCopy, LocalPlanningResultKeepsFieldsNoNodeReads) {
  const LocalPlanning_Result original = local_result();
  LocalPlanning_Result copy;
  // Only assignment is exercised here; the whole-value compare is followed by field checks.
  copy = original;

  EXPECT_EQ(copy, original);
  EXPECT_TRUE(copy.extra_flag);
  EXPECT_EQ(copy.extra_number, -42);
  EXPECT_EQ(copy.extra_value, 9.75f);
  // ASSERT before indexing, so a short copy stops the case instead of reading past the end.
  ASSERT_EQ(copy.result_zones.size(), 2u);
  ASSERT_EQ(copy.result_zones[1].points.size(), 1u);
  EXPECT_EQ(copy.result_zones[1].points[0].y, 4.0f);
  EXPECT_EQ(copy.path.segment_code, -7);
}

// Equality is what tells a node that the blackboard value changed, so it must
// see a change in any field, the unread ones and the quaternion's w included.
TEST_F(WholeResultCopy, EqualityNoticesAChangeInAnyField) {
  const GlobalPlanning_Result original = global_result();
  // Each entry alters exactly one field: extra_word by one, extra_value to zero, segment_code from
  // -7 to 7, w from 1 to 0, or the length of post_task_poses.
  const std::vector<std::pair<std::string, std::function<void(GlobalPlanning_Result&)>>> changes{
      {"extra_word", [](GlobalPlanning_Result& r) { r.extra_word += 1; }},
      {"extra_value", [](GlobalPlanning_Result& r) { r.extra_value = 0.0f; }},
      {"segment_code", [](GlobalPlanning_Result& r) { r.plan.segments[0].segment_code = 7; }},
      {"orientation w",
       [](GlobalPlanning_Result& r) { r.plan.segments[0].poses[0].pose.orientation.w = 0.0; }},
      {"one more post-task pose",
       [](GlobalPlanning_Result& r) { r.post_task_poses.emplace_back(); }},
  };
  for (const auto& [field, change] : changes) {
    SCOPED_TRACE(field);
    // Each change starts from a fresh copy, so changes never accumulate and each case isolates one
    // field.
    GlobalPlanning_Result changed = original;
    change(changed);
    EXPECT_NE(changed, original);
    // Checks both operators, since the messages define != and == as separate functions.
    EXPECT_FALSE(changed == original);
  }
}

}  // namespace
