// Small helpers shared by the decision-node suites.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/blackboard.h"
#include "geometry_msgs/msg/pose_stamped.hpp"

namespace velmora::testing {

// The log lines without their running number ("  7 [INFO] text" gives "[INFO] text").
inline std::vector<std::string> logMessages(const std::vector<std::string>& lines) {
  constexpr std::size_t kNumberWidth = 4;  // "%3d "
  std::vector<std::string> messages;
  for (const std::string& line : lines) {
    messages.push_back(line.size() > kNumberWidth ? line.substr(kNumberWidth) : line);
  }
  return messages;
}

inline geometry_msgs::msg::PoseStamped poseAt(double x, double y, std::int32_t stamp_sec = 0) {
  geometry_msgs::msg::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.header.stamp.sec = stamp_sec;
  pose.pose.position.x = x;
  pose.pose.position.y = y;
  return pose;
}

// Names a parameterised case after the `name` member of its parameter.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};

// True when the blackboard has no entry `key` or only an entry nothing has written.
inline bool unwritten(const BT::Blackboard& blackboard, const std::string& key) {
  const BT::Any* value = blackboard.getAny(key);
  return value == nullptr || value->empty();
}

}  // namespace velmora::testing
