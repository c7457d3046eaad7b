/*
 * Converts goal UUIDs: to_string writes each byte as unpadded lowercase hex, and the two convert
 * overloads copy it into or out of GoalInfo.
 */
#include "rclcpp_action/types.hpp"

#include <cstdio>

namespace rclcpp_action {

std::string to_string(const GoalUUID& goal_id) {
  std::string text;
  char byte[4];
  for (const auto value : goal_id) {
    std::snprintf(byte, sizeof(byte), "%x", static_cast<unsigned>(value));
    text += byte;
  }
  return text;
}

void convert(const GoalUUID& goal_id, GoalInfo* info) {
  info->goal_id.uuid = goal_id;
}

void convert(const GoalInfo& info, GoalUUID* goal_id) {
  *goal_id = info.goal_id.uuid;
}

}  // namespace rclcpp_action
