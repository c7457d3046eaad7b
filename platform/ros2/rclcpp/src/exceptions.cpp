/*
 * Builds the messages for the rclcpp exception types. Name errors show the name with a caret under
 * the bad character; rcl errors append where they arose; unknown-argument errors list the
 * offending arguments.
 */
#include "rclcpp/exceptions.hpp"

#include <utility>

namespace rclcpp {
namespace exceptions {

std::string NameValidationError::format_error(const char* name_type, const char* name,
                                              const char* error_msg, size_t invalid_index) {
  // The name line starts with two spaces and a quote, so the name starts at column 3, and the
  // caret line's three spaces plus invalid_index spaces put the caret under the bad character. For
  // example, index 4 of 'foo//bar' points at the second slash.
  return std::string("Invalid ") + name_type + ": " + error_msg + ":\n  '" + name + "'\n   " +
         std::string(invalid_index, ' ') + "^\n";
}

NameValidationError::NameValidationError(const char* name_type_, const char* name_,
                                         const char* error_msg_, size_t invalid_index_)
    : std::invalid_argument(format_error(name_type_, name_, error_msg_, invalid_index_)),
      name_type(name_type_),
      name(name_),
      error_msg(error_msg_),
      invalid_index(invalid_index_) {}

RCLErrorBase::RCLErrorBase(int ret_, std::string message_, std::string file_, size_t line_)
    : ret(ret_),
      message(std::move(message_)),
      file(std::move(file_)),
      line(line_),
      formatted_message(message + ", at " + file + ":" + std::to_string(line)) {}

RCLError::RCLError(const RCLErrorBase& base_exc, const std::string& prefix)
    : RCLErrorBase(base_exc), std::runtime_error(prefix + base_exc.formatted_message) {}

RCLInvalidArgument::RCLInvalidArgument(const RCLErrorBase& base_exc, const std::string& prefix)
    : RCLErrorBase(base_exc), std::invalid_argument(prefix + base_exc.formatted_message) {}

RCLInvalidROSArgsError::RCLInvalidROSArgsError(const RCLErrorBase& base_exc,
                                               const std::string& prefix)
    : RCLErrorBase(base_exc), std::runtime_error(prefix + base_exc.formatted_message) {}

namespace {
std::string join_unknown(const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& arg : args) {
    // For example, {"--foo", "-x"} gives "'--foo', '-x'", and an empty list gives an empty string.
    joined += (joined.empty() ? "'" : ", '") + arg + "'";
  }
  return joined;
}
}  // namespace

UnknownROSArgsError::UnknownROSArgsError(std::vector<std::string>&& unknown_ros_args_in)
    : std::runtime_error("found unknown ROS arguments: " + join_unknown(unknown_ros_args_in)),
      unknown_ros_args(std::move(unknown_ros_args_in)) {}

}  // namespace exceptions
}  // namespace rclcpp
