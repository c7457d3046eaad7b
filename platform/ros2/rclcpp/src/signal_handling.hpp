// SIGINT/SIGTERM handling: the handler only wakes a background thread, which shuts down every
// context whose options ask for it.
#ifndef RCLCPP_SRC__SIGNAL_HANDLING_HPP_
#define RCLCPP_SRC__SIGNAL_HANDLING_HPP_

#include <memory>

#include "rclcpp/context.hpp"
#include "rclcpp/utilities.hpp"

namespace rclcpp {
namespace detail {

// Contexts that a signal may shut down; kept weakly.
void register_context_for_signals(const std::shared_ptr<Context>& context);

}  // namespace detail
}  // namespace rclcpp

#endif  // RCLCPP_SRC__SIGNAL_HANDLING_HPP_
