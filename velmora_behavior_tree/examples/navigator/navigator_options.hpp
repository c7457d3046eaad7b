// Command line of velmora_navigator: which tree, which goal, how the simulated robot behaves
// and which of its servers misbehave.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::demo {

// A planar pose as the user types it: metres and radians in the map frame.
struct PlanarPose {
  double x = 0.0;
  double y = 0.0;
  double yaw = 0.0;
};

// How an injected fault makes a server misbehave.
enum class FaultKind {
  Abort,   // accepts the goal (or request) and then fails it
  Reject,  // turns the goal down at once
  Silent,  // never answers in time
  Gone,    // is not there at all
};

struct Fault {
  FaultKind kind = FaultKind::Abort;
  // Goals (or requests) that misbehave before the server works again; unused for Gone.
  int count = 1;
};

// Server name -> its fault. Servers without an entry work normally.
using FaultPlan = std::map<std::string, Fault>;

struct NavigatorOptions {
  std::string tree_file;
  std::vector<PlanarPose> goals{PlanarPose{2.0, 1.0, 0.0}};
  int run_mode = 0;
  double speed = 1.0;
  FaultPlan faults;
  std::optional<std::pair<uint16_t, uint16_t>> groot_ports;
  std::string log_level;  // empty: keep SPDLOG_LEVEL (or the logger's default)
  bool journal = false;
  std::optional<double> cancel_after_seconds;
  std::chrono::milliseconds server_timeout{1000};
  bool help = false;
};

// Names of every simulated server a --fail entry may name.
const std::vector<std::string>& simulatedServerNames();

// Parses argv[1..]; throws std::invalid_argument with a message naming the bad option.
NavigatorOptions parseNavigatorOptions(const std::vector<std::string>& arguments,
                                       const std::string& default_tree_file);

// "x,y[,yaw];x,y[,yaw]..." -> poses; throws std::invalid_argument.
std::vector<PlanarPose> parseGoals(const std::string& text);

// "server:mode[:count],..." -> fault plan; throws std::invalid_argument.
FaultPlan parseFaultPlan(const std::string& text);

std::string usageText();

}  // namespace velmora::demo
