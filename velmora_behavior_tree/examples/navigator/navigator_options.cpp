/*
 * Turns the navigator's command line into NavigatorOptions. parseNavigatorOptions seeds the
 * default tree file and hands the arguments to applyOptions with a table of flags and of options
 * taking a value. Each handler parses and range-checks its value through the shared helpers,
 * throwing std::invalid_argument that names the option on bad input. The set of option names given
 * then feeds a check of combinations that no single handler can see. usageText prints the same
 * range constants the parsers check against.
 */
#include "navigator_options.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "option_text.hpp"

namespace velmora::demo {

namespace {

constexpr WholeRange kRunModes{0, 100000};
// 1 to 65535, so the uint16_t casts in parseGrootPorts keep every accepted port; 0 is refused.
constexpr WholeRange kPorts{1, 65535};

PlanarPose parsePose(const std::string& text) {
  // Two or three comma-separated numbers: "2,1" gives x 2 and y 1; "2,1,1.57" also sets yaw.
  const auto numbers = split(text, ',');
  if (numbers.size() != 2 && numbers.size() != 3) {
    throw std::invalid_argument("--goal: '" + text + "' is not x,y or x,y,yaw");
  }
  PlanarPose pose;
  pose.x = parseNumber(numbers[0], "--goal x", kMapCoordinates);
  pose.y = parseNumber(numbers[1], "--goal y", kMapCoordinates);
  // With two numbers yaw keeps the value PlanarPose starts with.
  if (numbers.size() == 3) {
    pose.yaw = parseNumber(numbers[2], "--goal yaw", kGoalYaw);
  }
  return pose;
}

std::pair<uint16_t, uint16_t> parseGrootPorts(const std::string& text) {
  // Exactly two ports, publisher first: "1666,1667" gives publisher 1666 and server 1667.
  const auto ports = split(text, ',');
  if (ports.size() != 2) {
    throw std::invalid_argument("--groot: '" + text + "' is not PUBLISHER_PORT,SERVER_PORT");
  }
  const auto publisher = parseInteger(ports[0], "--groot publisher port", kPorts);
  const auto server = parseInteger(ports[1], "--groot server port", kPorts);
  return {static_cast<uint16_t>(publisher), static_cast<uint16_t>(server)};
}

std::string checkedLogLevel(const std::string& text) {
  static const std::vector<std::string> levels = {"trace",   "debug", "info",
                                                  "warning", "error", "critical"};
  // Exact, case-sensitive match against the list; the error names all accepted levels.
  if (std::find(levels.begin(), levels.end(), text) == levels.end()) {
    throw std::invalid_argument("--log-level: unknown level '" + text + "' (" + joined(levels) +
                                ")");
  }
  return text;
}

// Options that only the navigator's own simulation takes: with external servers they belong to
// velmora_sim_robot.
const std::vector<std::string> kSimulationOnlyOptions = {"--fail"};

const OptionTable<NavigatorOptions>& navigatorOptionTable() {
  // Built once; the first group holds flags without a value, the second options that take one.
  // Each handler assigns, so an option given twice keeps its last value, and --goal replaces the
  // whole list.
  static const OptionTable<NavigatorOptions> table = {
      {{"--help", [](NavigatorOptions& o) { o.help = true; }},
       {"-h", [](NavigatorOptions& o) { o.help = true; }},
       {"--journal", [](NavigatorOptions& o) { o.journal = true; }},
       {"--external-servers", [](NavigatorOptions& o) { o.servers = ServerPlacement::External; }},
       {"--in-process-servers",
        [](NavigatorOptions& o) { o.servers = ServerPlacement::InProcess; }}},
      {{"--tree", [](NavigatorOptions& o, const std::string& v) { o.tree_file = v; }},
       {"--goal", [](NavigatorOptions& o, const std::string& v) { o.goals = parseGoals(v); }},
       {"--run-mode",
        [](NavigatorOptions& o, const std::string& v) {
          // The cast cannot overflow: kRunModes caps the value at 100000.
          o.run_mode = static_cast<int>(parseInteger(v, "--run-mode", kRunModes));
        }},
       {"--speed", [](NavigatorOptions& o, const std::string& v) { o.speed = parseSpeed(v); }},
       {"--fail", [](NavigatorOptions& o, const std::string& v) { o.faults = parseFaultPlan(v); }},
       {"--groot",
        [](NavigatorOptions& o, const std::string& v) { o.groot_ports = parseGrootPorts(v); }},
       {"--log-level",
        [](NavigatorOptions& o, const std::string& v) { o.log_level = checkedLogLevel(v); }},
       {"--cancel-after",
        [](NavigatorOptions& o, const std::string& v) {
          // Stored in an optional; left empty when --cancel-after is absent, which makes
          // cancelCheck never cancel.
          o.cancel_after_seconds = parseNumber(v, "--cancel-after", kCancelDelays);
        }},
       {"--server-timeout", [](NavigatorOptions& o, const std::string& v) {
          o.server_timeout = parseServerTimeout(v);
        }}}};
  return table;
}

// Options come in any order, so their combinations are checked once all are read.
void checkServerOptions(const std::set<std::string>& given, const NavigatorOptions& options) {
  // Checked by name, not by the resulting field, since otherwise the later of the two flags would
  // silently win.
  if (given.count("--external-servers") != 0 && given.count("--in-process-servers") != 0) {
    throw std::invalid_argument("--external-servers and --in-process-servers exclude each other");
  }
  // --fail is refused only when the placement ends up External, whether from the flag or the
  // starting value of options.servers.
  if (options.servers != ServerPlacement::External) {
    return;
  }
  for (const auto& option : kSimulationOnlyOptions) {
    if (given.count(option) != 0) {
      throw std::invalid_argument(option +
                                  ": the simulated servers are not started here with "
                                  "--external-servers; give it to velmora_sim_robot");
    }
  }
}

const char* placementName(ServerPlacement placement) {
  // Any placement other than External prints as in-process.
  return placement == ServerPlacement::External ? "external" : "in-process";
}

}  // namespace

// Chosen at build time: a ROS 2 layer limited to one process can only reach in-process servers.
ServerPlacement defaultServerPlacement() {
#if VELMORA_ROS_WITHIN_ONE_PROCESS
  return ServerPlacement::InProcess;
#else
  return ServerPlacement::External;
#endif
}

std::vector<PlanarPose> parseGoals(const std::string& text) {
  std::vector<PlanarPose> goals;
  // Poses are separated by ';', so "2,1;4,3,0" gives two goals; one bad pose throws for the whole
  // option.
  for (const auto& piece : split(text, ';')) {
    goals.push_back(parsePose(piece));
  }
  // Guards against a split that yields no pieces, so every parsed goal list has at least one pose.
  if (goals.empty()) {
    throw std::invalid_argument("--goal: at least one pose x,y[,yaw] is needed");
  }
  return goals;
}

NavigatorOptions parseNavigatorOptions(const std::vector<std::string>& arguments,
                                       const std::string& default_tree_file) {
  NavigatorOptions options;
  // Set before the arguments are applied so that --tree overrides it.
  options.tree_file = default_tree_file;
  // applyOptions returns the option names seen, which the combination check needs.
  checkServerOptions(applyOptions(navigatorOptionTable(), arguments, options), options);
  return options;
}

std::string usageText() {
  // Ranges are spliced in from the constants the parsers check, so the help text follows any
  // change to them.
  return "Usage: velmora_navigator [options]\n"
         "Drives a goal through a behaviour tree against the robot's servers: simulated ones it\n"
         "starts itself, or ones another process (velmora_sim_robot) runs.\n"
         "  --tree FILE             tree XML to run, a relative FILE from the working directory\n"
         "                          (default: navigate.xml, installed with the program)\n"
         "  --goal X,Y[,YAW][;...]  goal poses (default 2,1): X and Y in metres, " +
         kMapCoordinates.text() +
         ",\n"
         "                          YAW in radians, " +
         kGoalYaw.text() +
         "\n"
         "  --run-mode N            first value of the blackboard entry run_mode, " +
         kRunModes.text() +
         "\n"
         "                          (default 0)\n"
         "  --speed M_PER_S         speed limit handed to the planners, which the simulated\n"
         "                          robot drives at, " +
         kSpeeds.text() +
         " (default 1.0)\n"
         "  --cancel-after SECONDS  cancel the task after this time, " +
         kCancelDelays.text() +
         "\n"
         "  --server-timeout MS     how long nodes wait for a server to accept, " +
         kServerTimeouts.text() +
         "\n"
         "                          (default 1000)\n"
         "  --groot PUB,SRV         attach a Groot monitor on these ZMQ ports, " +
         kPorts.text() +
         "\n"
         "  --log-level LEVEL       trace, debug, info, warning, error or critical\n"
         "  --journal               also log to the systemd journal\n"
         "  --in-process-servers    start the simulated servers in this process\n"
         "  --external-servers      use servers already running elsewhere (velmora_sim_robot)\n"
         "                          (default in this build: " +
         placementName(defaultServerPlacement()) +
         ")\n"
         "With in-process servers only:\n"
         "  --fail SERVER:MODE[:N]  make a server misbehave for N goals, " +
         kFaultCounts.text() +
         " (default 1);\n"
         "                          MODE is abort, reject, silent or gone; comma-separated\n"
         "Signals: SIGINT/SIGTERM stop the tree (exit 0), SIGUSR1 pauses and resumes it.\n"
         "Exit code: 0 completed, 1 tree failed, 2 cancelled, 3 could not start, 4 error.\n"
         "Servers: " +
         joined(simulatedServerNames()) + "\n";
}

}  // namespace velmora::demo
