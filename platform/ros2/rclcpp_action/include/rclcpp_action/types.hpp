/*
 * Short names for the 16-byte goal id and the goal message types, plus text and message
 * conversions for the id.
 */
#ifndef RCLCPP_ACTION__TYPES_HPP_
#define RCLCPP_ACTION__TYPES_HPP_

#include <array>
#include <cstdint>
#include <string>

#include "action_msgs/msg/goal_info.hpp"
#include "action_msgs/msg/goal_status.hpp"

namespace rclcpp_action {

using GoalUUID = std::array<uint8_t, 16>;
using GoalStatus = action_msgs::msg::GoalStatus;
using GoalInfo = action_msgs::msg::GoalInfo;

// Each byte in lowercase hex, without zero padding.
std::string to_string(const GoalUUID& goal_id);

// Converts between a bare goal id and the goal_id part of a GoalInfo.
void convert(const GoalUUID& goal_id, GoalInfo* info);
void convert(const GoalInfo& info, GoalUUID* goal_id);

}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__TYPES_HPP_
