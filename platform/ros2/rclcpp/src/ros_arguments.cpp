/*
 * Splits a command line into plain arguments and ROS arguments and checks the ROS ones. Arguments
 * between --ros-args and -- form a ROS section, and everything outside one is kept as a non-ROS
 * argument. Inside a section, switches are skipped, flags listed in value_flags consume and
 * validate the next argument, and anything else is kept as an unknown ROS argument. A malformed
 * argv raises RCLInvalidArgument, and a bad or missing flag value raises RCLInvalidROSArgsError,
 * both with the same message prefix.
 */
#include "ros_arguments.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>

#include "rclcpp/detail/rcl_error.hpp"

namespace rclcpp {
namespace detail {
namespace {

const char* const kPrefix = "failed to initialize rcl: ";

[[noreturn]] void throw_ros_args_error(const std::string& message) {
  throw exceptions::RCLInvalidROSArgsError(RCLCPP_RCL_ERROR_BASE(message), kPrefix);
}

[[noreturn]] void throw_invalid_argument(const std::string& message) {
  throw exceptions::RCLInvalidArgument(RCLCPP_RCL_ERROR_BASE(message), kPrefix);
}

// The first ":=" must have text on both sides: "a:=b" passes, while ":=b" and "a:=" fail.
bool is_assignment(const std::string& value) {
  const auto separator = value.find(":=");
  return separator != std::string::npos && separator > 0 && separator + 2 < value.size();
}

// Takes a copy so it can lowercase it, so "WARN" and "warn" both match.
bool is_log_level(std::string level) {
  std::transform(level.begin(), level.end(), level.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const char* const kLevels[] = {"unset", "debug", "info", "warn", "error", "fatal"};
  return std::any_of(std::begin(kLevels), std::end(kLevels),
                     [&](const char* known) { return level == known; });
}

// Accepts a bare level or name:=level with a non-empty name: "debug" and "rclcpp:=debug" pass,
// ":=debug" fails.
bool is_valid_log_level_rule(const std::string& value) {
  const auto separator = value.find(":=");
  return separator == std::string::npos
             ? is_log_level(value)
             : separator > 0 && is_log_level(value.substr(separator + 2));
}

bool is_readable_file(const std::string& path) {
  // Only checks that the file opens; its content is not read.
  return std::ifstream(path).good();
}

// A flag that takes one value: what it is called in errors and how its value is checked.
struct ValueFlag {
  // The exact spellings that select this flag, as find_value_flag matches them.
  std::vector<std::string> spellings;
  std::string missing_message;  // full text of the "trailing flag" error, %s = flag
  std::string rule_kind;        // "Couldn't parse <rule_kind>: '<flag> <value>'"
  // Error text appended after "Error: " when value_is_valid rejects the value.
  std::string value_error;
  std::function<bool(const std::string&)> value_is_valid;
};

// Built once on first use; the pointers that find_value_flag returns point into this static table.
const std::vector<ValueFlag>& value_flags() {
  static const std::vector<ValueFlag> flags = {
      {{"-r", "--remap"},
       "Couldn't parse trailing %s flag. No remap rule found.",
       "remap rule",
       "Expected lexeme type (19) not found, search ended at index 0",
       is_assignment},
      {{"-p", "--param"},
       "Couldn't parse trailing %s flag. No parameter override rule found.",
       "parameter override rule",
       "Expected lexeme type (19) not found, search ended at index 0",
       is_assignment},
      {{"--params-file"},
       "Couldn't parse trailing %s flag. No file path provided.",
       "params file",
       "Error opening YAML file",
       is_readable_file},
      {{"--log-level"},
       "Couldn't parse trailing log level flag: '%s'. No log level provided.",
       "log level",
       "Argument does not use a valid severity level",
       is_valid_log_level_rule},
      {{"--log-config-file"},
       "Couldn't parse trailing %s flag. No file path provided.",
       "log config file",
       "",
       [](const std::string&) { return true; }},
      {{"-e", "--enclave"},
       "Couldn't parse trailing %s flag. No enclave path provided.",
       "enclave",
       "",
       [](const std::string&) { return true; }},
  };
  return flags;
}

const ValueFlag* find_value_flag(const std::string& arg) {
  for (const auto& flag : value_flags()) {
    // Matches whole spellings only, so a form such as "--remap=a:=b" is not a flag and ends up as
    // an unknown ROS argument.
    if (std::find(flag.spellings.begin(), flag.spellings.end(), arg) != flag.spellings.end()) {
      return &flag;
    }
  }
  return nullptr;
}

bool is_switch(const std::string& arg) {
  // After a matching prefix only three suffixes are accepted. For example, "--enable-foo" is not a
  // switch and later becomes an unknown ROS argument.
  for (const char* prefix : {"--enable-", "--disable-"}) {
    const std::string p(prefix);
    if (arg.compare(0, p.size(), p) == 0) {
      const std::string rest = arg.substr(p.size());
      return rest == "stdout-logs" || rest == "rosout-logs" || rest == "external-lib-logs";
    }
  }
  return false;
}

std::string with_flag(const std::string& text, const std::string& flag) {
  std::string out = text;
  // Replaces only the first %s; text without one is returned unchanged.
  const auto at = out.find("%s");
  return at == std::string::npos ? out : out.replace(at, 2, flag);
}

void check_argv(int argc, char const* const* argv) {
  // Zero or negative argc is valid only with a null argv, and then parsing yields empty lists.
  if (argc <= 0) {
    if (argv != nullptr) {
      throw_invalid_argument("argc is <= 0, but argv is not NULL");
    }
    return;
  }
  if (argv == nullptr) {
    throw_invalid_argument("argv argument is null");
  }
  // Every entry is checked before parsing starts, so a null entry fails even if it comes after an
  // argument the parser would have rejected.
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) {
      throw_invalid_argument("argv[" + std::to_string(i) + "] argument is null");
    }
  }
}

}  // namespace

ParsedArguments parse_arguments(int argc, char const* const* argv) {
  check_argv(argc, argv);
  ParsedArguments parsed;
  bool in_ros_section = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // --ros-args may appear more than once. Each one opens a section and is not recorded itself.
    if (arg == "--ros-args") {
      in_ros_section = true;
      continue;
    }
    if (!in_ros_section) {
      parsed.non_ros_args.push_back(arg);
      continue;
    }
    // "--" closes a section only inside one; outside, it is kept as a non-ROS argument.
    if (arg == "--") {
      in_ros_section = false;
      continue;
    }
    if (is_switch(arg)) {
      continue;
    }
    const ValueFlag* flag = find_value_flag(arg);
    if (flag == nullptr) {
      parsed.unknown_ros_args.push_back(arg);
      continue;
    }
    // A flag with nothing after it, such as a final "-r" after "--ros-args", gives "Couldn't parse
    // trailing -r flag. No remap rule found."
    if (i + 1 >= argc) {
      throw_ros_args_error(with_flag(flag->missing_message, arg));
    }
    // Advancing i consumes the value, so the loop does not see it again; a valid value is only
    // checked and is not stored in parsed.
    const std::string value = argv[++i];
    if (!flag->value_is_valid(value)) {
      // For example, "-p rate" gives "Couldn't parse parameter override rule: '-p rate'. Error: "
      // followed by the flag's value_error.
      throw_ros_args_error("Couldn't parse " + flag->rule_kind + ": '" + arg + " " + value +
                           "'. Error: " + flag->value_error);
    }
  }
  return parsed;
}

}  // namespace detail
}  // namespace rclcpp
