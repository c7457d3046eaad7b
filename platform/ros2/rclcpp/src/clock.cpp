/*
 * Reads the steady or the system clock, depending on the clock type, and sleeps in short steps on
 * a context so that a shutdown ends the sleep early.
 */
#include "rclcpp/clock.hpp"

#include <chrono>
#include <stdexcept>

namespace rclcpp {

Clock::Clock(rcl_clock_type_t clock_type) : clock_type_(clock_type) {}

Time Clock::now() {
  // Only RCL_STEADY_TIME uses the steady clock; every other type, RCL_ROS_TIME included, reads the
  // system clock.
  const auto since_epoch = clock_type_ == RCL_STEADY_TIME
                               ? std::chrono::steady_clock::now().time_since_epoch()
                               : std::chrono::system_clock::now().time_since_epoch();
  return Time(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count(),
              clock_type_);
}

bool Clock::sleep_until(Time until, Context::SharedPtr context) {
  if (!context || !context->is_valid()) {
    throw std::runtime_error("context cannot be slept with because it's invalid");
  }
  if (until.get_clock_type() != clock_type_) {
    throw std::runtime_error("until's clock type does not match this clock's type");
  }
  // Short steps re-read this clock, so a wall-clock jump is followed within one step.
  const auto step = std::chrono::milliseconds(50);
  // Returns true once the target is reached and false if the context becomes invalid first. For
  // example, 120 ms remaining is slept as 50, 50 and then 20 ms.
  while (context->is_valid()) {
    const int64_t remaining = (until - now()).nanoseconds();
    if (remaining <= 0) {
      return true;
    }
    // The context's sleep_for returns early when that context shuts down.
    context->sleep_for(
        std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(remaining), step));
  }
  return false;
}

bool Clock::sleep_for(Duration rel_time, Context::SharedPtr context) {
  return sleep_until(now() + rel_time, std::move(context));
}

}  // namespace rclcpp
