#include "navigator_options.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace velmora::demo {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string piece;
  std::istringstream stream(text);
  while (std::getline(stream, piece, separator)) {
    pieces.push_back(piece);
  }
  if (!text.empty() && text.back() == separator) {
    pieces.emplace_back();
  }
  return pieces;
}

// The whole text must be the number: "1.5m" or "" is an error, not 1.5 or 0.
double parseNumber(const std::string& text, const std::string& what) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (text.empty() || end != begin + text.size() || !std::isfinite(value)) {
    throw std::invalid_argument(what + ": '" + text + "' is not a number");
  }
  return value;
}

long parseInteger(const std::string& text, const std::string& what, long low, long high) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const long value = std::strtol(begin, &end, 10);
  if (text.empty() || end != begin + text.size() || value < low || value > high) {
    throw std::invalid_argument(what + ": '" + text + "' is not a whole number from " +
                                std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

PlanarPose parsePose(const std::string& text) {
  const auto numbers = split(text, ',');
  if (numbers.size() != 2 && numbers.size() != 3) {
    throw std::invalid_argument("--goal: '" + text + "' is not x,y or x,y,yaw");
  }
  PlanarPose pose;
  pose.x = parseNumber(numbers[0], "--goal x");
  pose.y = parseNumber(numbers[1], "--goal y");
  if (numbers.size() == 3) {
    pose.yaw = parseNumber(numbers[2], "--goal yaw");
  }
  return pose;
}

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

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

std::pair<uint16_t, uint16_t> parseGrootPorts(const std::string& text) {
  const auto ports = split(text, ',');
  if (ports.size() != 2) {
    throw std::invalid_argument("--groot: '" + text + "' is not PUBLISHER_PORT,SERVER_PORT");
  }
  const auto publisher = parseInteger(ports[0], "--groot publisher port", 1, 65535);
  const auto server = parseInteger(ports[1], "--groot server port", 1, 65535);
  return {static_cast<uint16_t>(publisher), static_cast<uint16_t>(server)};
}

std::string checkedLogLevel(const std::string& text) {
  static const std::vector<std::string> levels = {"trace",   "debug", "info",
                                                  "warning", "error", "critical"};
  if (std::find(levels.begin(), levels.end(), text) == levels.end()) {
    throw std::invalid_argument("--log-level: unknown level '" + text + "' (" + joined(levels) +
                                ")");
  }
  return text;
}

using OptionHandler = std::function<void(NavigatorOptions&, const std::string&)>;

// Options that take a value, with what each does with it.
const std::map<std::string, OptionHandler>& valueOptions() {
  static const std::map<std::string, OptionHandler> handlers = {
      {"--tree", [](NavigatorOptions& o, const std::string& v) { o.tree_file = v; }},
      {"--goal", [](NavigatorOptions& o, const std::string& v) { o.goals = parseGoals(v); }},
      {"--run-mode",
       [](NavigatorOptions& o, const std::string& v) {
         o.run_mode = static_cast<int>(parseInteger(v, "--run-mode", 0, 100000));
       }},
      {"--speed",
       [](NavigatorOptions& o, const std::string& v) {
         o.speed = parseNumber(v, "--speed");
         if (o.speed <= 0.0) {
           throw std::invalid_argument("--speed: must be above 0");
         }
       }},
      {"--fail", [](NavigatorOptions& o, const std::string& v) { o.faults = parseFaultPlan(v); }},
      {"--groot",
       [](NavigatorOptions& o, const std::string& v) { o.groot_ports = parseGrootPorts(v); }},
      {"--log-level",
       [](NavigatorOptions& o, const std::string& v) { o.log_level = checkedLogLevel(v); }},
      {"--cancel-after",
       [](NavigatorOptions& o, const std::string& v) {
         o.cancel_after_seconds = parseNumber(v, "--cancel-after");
         if (*o.cancel_after_seconds < 0.0) {
           throw std::invalid_argument("--cancel-after: must not be negative");
         }
       }},
      {"--server-timeout",
       [](NavigatorOptions& o, const std::string& v) {
         o.server_timeout =
             std::chrono::milliseconds(parseInteger(v, "--server-timeout", 10, 60000));
       }},
  };
  return handlers;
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

std::vector<PlanarPose> parseGoals(const std::string& text) {
  std::vector<PlanarPose> goals;
  for (const auto& piece : split(text, ';')) {
    goals.push_back(parsePose(piece));
  }
  if (goals.empty()) {
    throw std::invalid_argument("--goal: at least one pose x,y[,yaw] is needed");
  }
  return goals;
}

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
      fault.count = static_cast<int>(parseInteger(fields[2], "--fail count", 1, 1000000));
    }
    plan[fields[0]] = fault;
  }
  return plan;
}

NavigatorOptions parseNavigatorOptions(const std::vector<std::string>& arguments,
                                       const std::string& default_tree_file) {
  NavigatorOptions options;
  options.tree_file = default_tree_file;
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--journal") {
      options.journal = true;
    } else if (valueOptions().count(argument) != 0) {
      if (index + 1 == arguments.size()) {
        throw std::invalid_argument(argument + ": a value is missing");
      }
      valueOptions().at(argument)(options, arguments[++index]);
    } else {
      throw std::invalid_argument("unknown option '" + argument + "' (see --help)");
    }
  }
  return options;
}

std::string usageText() {
  return "Usage: velmora_navigator [options]\n"
         "Drives a goal through a behaviour tree against simulated robot servers.\n"
         "  --tree FILE             tree XML to run (default: the plain navigation tree)\n"
         "  --goal X,Y[,YAW][;...]  goal poses in metres and radians (default 2,1)\n"
         "  --run-mode N            first value of the blackboard entry run_mode (default 0)\n"
         "  --speed M_PER_S         speed of the simulated robot (default 1.0)\n"
         "  --fail SERVER:MODE[:N]  make a server misbehave for N goals (default 1);\n"
         "                          MODE is abort, reject, silent or gone; comma-separated\n"
         "  --cancel-after SECONDS  cancel the task after this time\n"
         "  --server-timeout MS     how long nodes wait for a server to accept (default 1000)\n"
         "  --groot PUB,SRV         attach a Groot monitor on these ZMQ ports\n"
         "  --log-level LEVEL       trace, debug, info, warning, error or critical\n"
         "  --journal               also log to the systemd journal\n"
         "Signals: SIGINT/SIGTERM stop the tree (exit 0), SIGUSR1 pauses and resumes it.\n"
         "Exit code: 0 completed, 1 tree failed, 2 cancelled, 3 could not start, 4 error.\n"
         "Servers: " +
         joined(simulatedServerNames()) + "\n";
}

}  // namespace velmora::demo
