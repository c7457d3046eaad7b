#ifndef RCLCPP__CLOCK_HPP_
#define RCLCPP__CLOCK_HPP_

#include "rcl/time.h"
#include "rclcpp/context.hpp"
#include "rclcpp/contexts/default_context.hpp"
#include "rclcpp/duration.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/time.hpp"

namespace rclcpp {

// Reads the time of one clock type. ROS time follows the system clock (there is no simulated
// time source in this process), steady time a monotonic clock.
class Clock {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS(Clock)

  explicit Clock(rcl_clock_type_t clock_type = RCL_SYSTEM_TIME);
  virtual ~Clock() = default;

  Time now();
  rcl_clock_type_t get_clock_type() const noexcept { return clock_type_; }
  bool ros_time_is_active() { return false; }

  // Both return false when the context was shut down during the sleep; they throw
  // std::runtime_error if the context is not valid to begin with.
  bool sleep_until(Time until, Context::SharedPtr context = contexts::get_global_default_context());
  bool sleep_for(Duration rel_time,
                 Context::SharedPtr context = contexts::get_global_default_context());

 private:
  rcl_clock_type_t clock_type_;
};

}  // namespace rclcpp

#endif  // RCLCPP__CLOCK_HPP_
