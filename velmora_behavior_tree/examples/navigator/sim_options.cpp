/*
 * Parses the simulated robot's settings from text. --fail entries become a FaultPlan keyed by
 * server name and are checked against the fixed list of simulated servers. --speed and
 * --server-timeout go through the shared range-checked parsers. parseSimRobotOptions runs a static
 * option table through applyOptions, so each value's parser runs as soon as its option is met, and
 * a repeated option overwrites the earlier one. startedServerNames filters the same server list by
 * the plan, and the usage text quotes the same range constants the parsers enforce.
 */
#include "sim_options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "option_text.hpp"

namespace velmora::demo {

namespace {

// The match is exact and case-sensitive: "Abort" is refused, and the message lists the four
// accepted words.
FaultKind parseFaultKind(const std::string& text) {
  static const std::map<std::string, FaultKind> kinds = {{"abort", FaultKind::Abort},
                                                         {"reject", FaultKind::Reject},
                                                         {"silent", FaultKind::Silent},
                                                         {"gone", FaultKind::Gone}};
  const auto found = kinds.find(text);
  if (found == kinds.end()) {
    throw std::invalid_argument("--fail: unknown mode '" + text +
                                "' (abort, reject, silent or gone)");
  }
  return found->second;
}

const OptionTable<SimRobotOptions>& simRobotOptionTable() {
  // This is a function-local static, built once on the first call. -h and --help only set the help
  // flag. Each value option stores the result of its parser, so a bad value throws before anything
  // is stored.
  static const OptionTable<SimRobotOptions> table = {
      {{"--help", [](SimRobotOptions& o) { o.help = true; }},
       {"-h", [](SimRobotOptions& o) { o.help = true; }}},
      {{"--speed",
        [](SimRobotOptions& o, const std::string& v) { o.settings.speed = parseSpeed(v); }},
       {"--fail",
        [](SimRobotOptions& o, const std::string& v) { o.settings.faults = parseFaultPlan(v); }},
       {"--server-timeout", [](SimRobotOptions& o, const std::string& v) {
          o.settings.server_timeout = parseServerTimeout(v);
        }}}};
  return table;
}

}  // namespace

const std::vector<std::string>& simulatedServerNames() {
  static const std::vector<std::string> names = {
      "global_planning",      "local_planning",    "control_to_goal",          "spin_controller",
      "straight_controller",  "wait_controller",   "recovery_spin_controller", "is_global_free",
      "is_fuzzy_global_free", "force_global_path", "crop_path_pose",           "map_mark",
      "controller_params"};
  return names;
}

// Example: with {"map_mark": Gone} the result is every simulated name except map_mark, in the same
// order. Entries of other kinds, and plan keys that are not server names, do not remove anything.
std::vector<std::string> startedServerNames(const FaultPlan& faults) {
  std::vector<std::string> started;
  for (const auto& name : simulatedServerNames()) {
    const auto fault = faults.find(name);
    if (fault == faults.end() || fault->second.kind != FaultKind::Gone) {
      started.push_back(name);
    }
  }
  return started;
}

// Example: "global_planning:reject:3,map_mark:gone" gives two entries, Reject with count 3 and
// Gone with the default count 1. A trailing comma gives an empty last entry; split of "" yields no
// fields, so that entry is refused as not server:mode[:count]. When a server is named twice, the
// later entry wins.
FaultPlan parseFaultPlan(const std::string& text) {
  FaultPlan plan;
  for (const auto& entry : split(text, ',')) {
    const auto fields = split(entry, ':');
    if (fields.size() != 2 && fields.size() != 3) {
      throw std::invalid_argument("--fail: '" + entry + "' is not server:mode[:count]");
    }
    const auto& names = simulatedServerNames();
    if (std::find(names.begin(), names.end(), fields[0]) == names.end()) {
      throw std::invalid_argument("--fail: unknown server '" + fields[0] + "' (" + joined(names) +
                                  ")");
    }
    Fault fault;
    fault.kind = parseFaultKind(fields[1]);
    if (fields.size() == 3) {
      if (fault.kind == FaultKind::Gone) {
        throw std::invalid_argument("--fail: '" + entry + "': a gone server takes no count");
      }
      // The count is checked against kFaultCounts (1 to 1000000) before narrowing, so the cast to
      // int cannot overflow. "x:abort:" has an empty third field, which parseInteger refuses.
      fault.count = static_cast<int>(parseInteger(fields[2], "--fail count", kFaultCounts));
    }
    plan[fields[0]] = fault;
  }
  return plan;
}

double parseSpeed(const std::string& text) {
  return parseNumber(text, "--speed", kSpeeds);
}

std::chrono::milliseconds parseServerTimeout(const std::string& text) {
  // The value is a whole number of milliseconds from kServerTimeouts, 10 to 60000. "1.5" is
  // refused, not truncated.
  return std::chrono::milliseconds(parseInteger(text, "--server-timeout", kServerTimeouts));
}

SimRobotOptions parseSimRobotOptions(const std::vector<std::string>& arguments) {
  SimRobotOptions options;
  // The set of options given is not needed here: every option has already written its value into
  // options.
  applyOptions(simRobotOptionTable(), arguments, options);
  return options;
}

// The ranges and path limits are spliced in from the same constants the parsers and servers check,
// so the help text follows any change to them.
std::string simRobotUsageText() {
  return "Usage: velmora_sim_robot [options]\n"
         "Runs the simulated robot's servers until SIGINT or SIGTERM, for a velmora_navigator\n"
         "started with --external-servers.\n"
         "  --speed M_PER_S         speed of the robot for goals that name none, " +
         kSpeeds.text() +
         "\n"
         "                          (default 1.0)\n"
         "  --fail SERVER:MODE[:N]  make a server misbehave for N goals, " +
         kFaultCounts.text() +
         " (default 1);\n"
         "                          MODE is abort, reject, silent or gone; comma-separated\n"
         "  --server-timeout MS     the navigator's --server-timeout, " +
         kServerTimeouts.text() +
         ": a silent\n"
         "                          server holds a goal request 500 ms longer (default 1000)\n"
         "Prints \"[sim] servers ready: ...\" once its servers are up. The servers abort a goal\n"
         "they cannot honour and say why: a pose off the map (x and y from " +
         kMapCoordinates.text() +
         " m),\n"
         "a speed outside " +
         kSpeeds.text() +
         fmt::format(" m/s, a path over {:g} m or {} poses.\n", kMaxPathLength, kMaxPathPoses) +
         "Exit code: 0 stopped by SIGINT or SIGTERM, 3 could not start.\n"
         "Servers: " +
         joined(simulatedServerNames()) + "\n";
}

}  // namespace velmora::demo
