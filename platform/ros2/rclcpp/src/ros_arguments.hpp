// Command-line handling of init(): which arguments are ROS arguments, and which are malformed.
#ifndef RCLCPP_SRC__ROS_ARGUMENTS_HPP_
#define RCLCPP_SRC__ROS_ARGUMENTS_HPP_

#include <string>
#include <vector>

namespace rclcpp {
namespace detail {

struct ParsedArguments {
  std::vector<std::string> unknown_ros_args;
  std::vector<std::string> non_ros_args;
};

// Throws RCLInvalidArgument for an inconsistent argc/argv and RCLInvalidROSArgsError for a ROS
// flag without or with a malformed value, both with the prefix "failed to initialize rcl: ".
ParsedArguments parse_arguments(int argc, char const* const* argv);

}  // namespace detail
}  // namespace rclcpp

#endif  // RCLCPP_SRC__ROS_ARGUMENTS_HPP_
