/*
 * Exceptions for goal handles that a client does not know or does not track.
 */
#ifndef RCLCPP_ACTION__EXCEPTIONS_HPP_
#define RCLCPP_ACTION__EXCEPTIONS_HPP_

#include <stdexcept>

namespace rclcpp_action {
namespace exceptions {

// Derives from std::invalid_argument, so callers can catch it as a bad argument.
class UnknownGoalHandleError : public std::invalid_argument {
 public:
  UnknownGoalHandleError() : std::invalid_argument("Goal handle is not known to this client.") {}
};

class UnawareGoalHandleError : public std::runtime_error {
 public:
  // The message can be replaced; the default is used when none is given.
  explicit UnawareGoalHandleError(
      const char* message = "Goal handle is not tracking the goal result.")
      : std::runtime_error(message) {}
};

}  // namespace exceptions
}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__EXCEPTIONS_HPP_
