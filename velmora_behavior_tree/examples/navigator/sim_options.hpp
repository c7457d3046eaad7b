// How the simulated robot behaves and which of its servers misbehave, and the command line of
// velmora_sim_robot that sets it.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "option_text.hpp"

namespace velmora::demo {

// How many goals a --fail entry fails, and the milliseconds --server-timeout takes.
inline constexpr WholeRange kFaultCounts{1, 1000000};
inline constexpr WholeRange kServerTimeouts{10, 60000};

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

struct SimSettings {
  double speed = 1.0;      // metres per second along a path whose goal names no speed
  double turn_rate = 3.0;  // radians per second in place
  // How long the navigator's nodes wait for a server to accept a goal; a silent server waits
  // longer.
  std::chrono::milliseconds server_timeout{1000};
  FaultPlan faults;
};

struct SimRobotOptions {
  SimSettings settings;
  bool help = false;
};

// Names of every simulated server a --fail entry may name.
const std::vector<std::string>& simulatedServerNames();

// The servers that start under `faults`: all but the gone ones, in the order of
// simulatedServerNames().
std::vector<std::string> startedServerNames(const FaultPlan& faults);

// "server:mode[:count],..." -> fault plan; throws std::invalid_argument.
FaultPlan parseFaultPlan(const std::string& text);

// The values of --speed and --server-timeout; throw std::invalid_argument.
double parseSpeed(const std::string& text);
std::chrono::milliseconds parseServerTimeout(const std::string& text);

// Parses velmora_sim_robot's argv[1..]; throws std::invalid_argument naming the bad option.
SimRobotOptions parseSimRobotOptions(const std::vector<std::string>& arguments);

std::string simRobotUsageText();

}  // namespace velmora::demo
