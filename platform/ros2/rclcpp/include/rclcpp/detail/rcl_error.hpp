// Builds the errors that the layer below rclcpp would report, with their ", at <file>:<line>"
// suffix pointing at the place in this library that detected the problem.
#ifndef RCLCPP__DETAIL__RCL_ERROR_HPP_
#define RCLCPP__DETAIL__RCL_ERROR_HPP_

#include <cstring>
#include <string>

#include "rclcpp/context.hpp"
#include "rclcpp/exceptions.hpp"

namespace rclcpp {
namespace detail {

inline const char* source_file_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Nodes and executors need an initialised, running context, as their guard conditions do.
// Throws RCLInvalidArgument before init and RCLError after shutdown.
rclcpp::Context::SharedPtr require_valid_context(rclcpp::Context::SharedPtr context);

}  // namespace detail
}  // namespace rclcpp

#define RCLCPP_RCL_ERROR_BASE(message)                                                         \
  ::rclcpp::exceptions::RCLErrorBase(1, message, ::rclcpp::detail::source_file_name(__FILE__), \
                                     __LINE__)

#endif  // RCLCPP__DETAIL__RCL_ERROR_HPP_
