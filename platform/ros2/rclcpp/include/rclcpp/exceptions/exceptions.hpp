/*
 * Declares the exceptions rclcpp throws for bad names, invalid nodes and events, errors of the
 * layer below, unknown ROS arguments and misused parameters. The name errors share
 * NameValidationError, which keeps the name, its kind, the message and the offending index for
 * callers to inspect. Each layer-below error combines the plain RCLErrorBase record with a
 * standard exception by multiple inheritance, so a handler can catch either the std type or
 * RCLErrorBase.
 */
#ifndef RCLCPP__EXCEPTIONS__EXCEPTIONS_HPP_
#define RCLCPP__EXCEPTIONS__EXCEPTIONS_HPP_

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace rclcpp {
namespace exceptions {

// Base of the name errors: what() shows the name with a caret under the offending character.
class NameValidationError : public std::invalid_argument {
 public:
  // name_type_ is the kind of name that the message shows, such as the "node name" the subclasses
  // pass.
  NameValidationError(const char* name_type_, const char* name_, const char* error_msg_,
                      size_t invalid_index_);

  // Static, so the message text can be built without constructing an exception.
  static std::string format_error(const char* name_type, const char* name, const char* error_msg,
                                  size_t invalid_index);

  // These fields are const, so an instance can be copy-constructed but not assigned.
  const std::string name_type;
  const std::string name;
  const std::string error_msg;
  const size_t invalid_index;
};

// Each of the four name errors below only fixes the name kind in the message: "node name",
// "namespace", "topic name" or "service name".
class InvalidNodeNameError : public NameValidationError {
 public:
  InvalidNodeNameError(const char* node_name, const char* message, size_t index)
      : NameValidationError("node name", node_name, message, index) {}
};

class InvalidNamespaceError : public NameValidationError {
 public:
  InvalidNamespaceError(const char* namespace_, const char* message, size_t index)
      : NameValidationError("namespace", namespace_, message, index) {}
};

class InvalidTopicNameError : public NameValidationError {
 public:
  InvalidTopicNameError(const char* topic_name, const char* message, size_t index)
      : NameValidationError("topic name", topic_name, message, index) {}
};

class InvalidServiceNameError : public NameValidationError {
 public:
  InvalidServiceNameError(const char* service_name, const char* message, size_t index)
      : NameValidationError("service name", service_name, message, index) {}
};

class InvalidNodeError : public std::runtime_error {
 public:
  InvalidNodeError() : std::runtime_error("node is invalid") {}
};

// Errors of the layer below rclcpp; the text ends with ", at <file>:<line>".
class RCLErrorBase {
 public:
  // ret is the layer's return code; RCLCPP_RCL_ERROR_BASE in rcl_error.hpp passes 1, the source
  // file name and __LINE__.
  RCLErrorBase(int ret, std::string message, std::string file, size_t line);
  virtual ~RCLErrorBase() = default;

  int ret;
  std::string message;
  std::string file;
  size_t line;
  std::string formatted_message;
};

class RCLError : public RCLErrorBase, public std::runtime_error {
 public:
  RCLError(const RCLErrorBase& base_exc, const std::string& prefix);
};

// Also a std::invalid_argument; require_valid_context throws it for a context that was never
// initialised.
class RCLInvalidArgument : public RCLErrorBase, public std::invalid_argument {
 public:
  RCLInvalidArgument(const RCLErrorBase& base_exc, const std::string& prefix);
};

class RCLInvalidROSArgsError : public RCLErrorBase, public std::runtime_error {
 public:
  RCLInvalidROSArgsError(const RCLErrorBase& base_exc, const std::string& prefix);
};

class UnknownROSArgsError : public std::runtime_error {
 public:
  explicit UnknownROSArgsError(std::vector<std::string>&& unknown_ros_args_in);

  const std::vector<std::string> unknown_ros_args;
};

class InvalidEventError : public std::runtime_error {
 public:
  InvalidEventError() : std::runtime_error("event is invalid") {}
};

// These classes inherit std::runtime_error's constructors, so what() is exactly the text the
// thrower gives.
class InvalidParametersException : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class InvalidParameterValueException : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class InvalidParameterTypeException : public std::runtime_error {
 public:
  // For example, name "speed" and message "expected double" give "parameter 'speed' has invalid
  // type: expected double".
  InvalidParameterTypeException(const std::string& name, const std::string& message)
      : std::runtime_error("parameter '" + name + "' has invalid type: " + message) {}
};

class ParameterAlreadyDeclaredException : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ParameterNotDeclaredException : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ParameterImmutableException : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ParameterModifiedInCallbackException : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ParameterUninitializedException : public std::runtime_error {
 public:
  // For example, "speed" gives "parameter 'speed' is not initialized".
  explicit ParameterUninitializedException(const std::string& name)
      : std::runtime_error("parameter '" + name + "' is not initialized") {}
};

}  // namespace exceptions
}  // namespace rclcpp

#endif  // RCLCPP__EXCEPTIONS__EXCEPTIONS_HPP_
