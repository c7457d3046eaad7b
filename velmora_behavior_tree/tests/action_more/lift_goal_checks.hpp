// Checks of what the lift-aware nodes (IsGlobalFree, IsFuzzyGlobalFree, GenerateForceGlobalPath)
// remember between goals: the destination and the lift frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "nav_messages.hpp"
#include "served_node.hpp"

namespace velmora::testing {

using Poses = std::vector<geometry_msgs::msg::PoseStamped>;

inline geometry_msgs::msg::Polygon liftFrame() {
  return polygon({point(1.0f, 1.0f), point(2.0f, 1.0f), point(2.0f, 3.0f)});
}

// Three goals of one node whose `goal_poses` is bound to the entry of that name: none given,
// two given, none again. Only the first pose is the destination, and it stays once read.
template <typename ActionT>
void expectDestinationRemembered(ServedNode<ActionT>& served, const std::string& xml) {
  served.blackboard()->set("goal_poses", Poses{});
  served.build(xml);
  served.run();
  served.blackboard()->set("goal_poses", Poses{pose(4.0, 5.0), pose(6.0, 7.0)});
  served.runAgain();
  served.blackboard()->set("goal_poses", Poses{});
  served.runAgain();
  const auto goals = served.server().goals();
  ASSERT_EQ(goals.size(), 3u);
  EXPECT_EQ(goals[0].goal_pose, geometry_msgs::msg::PoseStamped());
  EXPECT_EQ(goals[1].goal_pose, pose(4.0, 5.0));
  EXPECT_EQ(goals[2].goal_pose, pose(4.0, 5.0));
}

// Two goals of one node whose `lift_frame` is bound to the entry `frame`: a polygon with points,
// then an empty one. Both goals carry the first polygon.
template <typename ActionT>
void expectLiftFrameRemembered(ServedNode<ActionT>& served, const std::string& xml) {
  served.blackboard()->set("frame", liftFrame());
  served.build(xml);
  served.run();
  served.blackboard()->set("frame", geometry_msgs::msg::Polygon());
  served.runAgain();
  const auto goals = served.server().goals();
  ASSERT_EQ(goals.size(), 2u);
  EXPECT_EQ(goals[0].lift_polygon, liftFrame());
  EXPECT_EQ(goals[1].lift_polygon, liftFrame());
}

// Every tick of the node writes its INFO line once, also the ticks that only wait.
template <typename ActionT>
void expectSendGoalLineOnEveryTick(ServedNode<ActionT>& served, const std::string& xml,
                                   const std::string& line) {
  served.server().set_default(ServedNode<ActionT>::Script::hold());
  served.build(xml);
  velmora::test::StdoutCapture capture;
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(served.tick(), BT::NodeStatus::RUNNING);
  }
  const auto lines = capture.stop();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& text) {
                            return ::testing::Matches(LogLine("INFO", line))(text);
                          }),
            3);
}

}  // namespace velmora::testing
