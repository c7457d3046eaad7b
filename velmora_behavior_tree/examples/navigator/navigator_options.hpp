// Command line of velmora_navigator: which tree, which goal, where the robot's servers run and,
// when the navigator starts them itself, how the simulated robot behaves and which of its
// servers misbehave.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "planar_pose.hpp"
#include "sim_options.hpp"

namespace velmora::demo {

// Where the servers the tree talks to come from.
enum class ServerPlacement {
  InProcess,  // the navigator starts the simulated robot on threads of its own
  External,   // another process (velmora_sim_robot, or a robot) already runs them
};

// In-process where ROS 2 connects nodes only within one process (the bundled layer), external
// where a middleware connects processes.
ServerPlacement defaultServerPlacement();

struct NavigatorOptions {
  std::string tree_file;
  std::vector<PlanarPose> goals{PlanarPose{2.0, 1.0, 0.0}};
  int run_mode = 0;
  double speed = 1.0;
  ServerPlacement servers = defaultServerPlacement();
  FaultPlan faults;
  std::optional<std::pair<uint16_t, uint16_t>> groot_ports;
  std::string log_level;  // empty: keep SPDLOG_LEVEL (or the logger's default)
  bool journal = false;
  std::optional<double> cancel_after_seconds;
  std::chrono::milliseconds server_timeout{1000};
  bool help = false;
};

// Parses argv[1..]; throws std::invalid_argument with a message naming the bad option.
NavigatorOptions parseNavigatorOptions(const std::vector<std::string>& arguments,
                                       const std::string& default_tree_file);

// "x,y[,yaw];x,y[,yaw]..." -> poses; throws std::invalid_argument.
std::vector<PlanarPose> parseGoals(const std::string& text);

std::string usageText();

}  // namespace velmora::demo
