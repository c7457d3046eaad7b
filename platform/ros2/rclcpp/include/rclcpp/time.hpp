/*
 * Declares rclcpp::Time: a signed nanosecond count tagged with the clock type it belongs to. It
 * converts from a seconds and nanoseconds pair, a message or an rcl time point, compares with
 * other Times, and does arithmetic with Duration.
 */
#ifndef RCLCPP__TIME_HPP_
#define RCLCPP__TIME_HPP_

#include <cstdint>

#include "builtin_interfaces/msg/time.hpp"
#include "rcl/time.h"
#include "rclcpp/duration.hpp"

namespace rclcpp {

// A point in time on one clock type. Mixing clock types in a comparison or a subtraction throws.
class Time {
 public:
  Time(int32_t seconds, uint32_t nanoseconds, rcl_clock_type_t clock_type = RCL_SYSTEM_TIME);
  explicit Time(int64_t nanoseconds = 0, rcl_clock_type_t clock_type = RCL_SYSTEM_TIME);
  Time(const Time& rhs) = default;
  // Unlike the other constructors, the message form defaults to RCL_ROS_TIME rather than
  // RCL_SYSTEM_TIME, and it converts implicitly, so a message can be passed wherever a Time is
  // expected.
  Time(const builtin_interfaces::msg::Time& time_msg,  // NOLINT: implicit like the original
       rcl_clock_type_t clock_type = RCL_ROS_TIME);
  explicit Time(const rcl_time_point_t& time_point);
  virtual ~Time() = default;

  operator builtin_interfaces::msg::Time() const;
  Time& operator=(const Time& rhs) = default;
  Time& operator=(const builtin_interfaces::msg::Time& time_msg);

  bool operator==(const rclcpp::Time& rhs) const;
  bool operator!=(const rclcpp::Time& rhs) const;
  bool operator<(const rclcpp::Time& rhs) const;
  bool operator<=(const rclcpp::Time& rhs) const;
  bool operator>=(const rclcpp::Time& rhs) const;
  bool operator>(const rclcpp::Time& rhs) const;

  Time operator+(const rclcpp::Duration& rhs) const;
  // Time minus Time gives a Duration, while Time minus Duration gives a Time.
  Duration operator-(const rclcpp::Time& rhs) const;
  Time operator-(const rclcpp::Duration& rhs) const;
  Time& operator+=(const rclcpp::Duration& rhs);
  Time& operator-=(const rclcpp::Duration& rhs);

  // Returns the stored count unchanged; seconds() is the converted form.
  int64_t nanoseconds() const { return ns_; }
  static Time max();
  double seconds() const;
  rcl_clock_type_t get_clock_type() const { return clock_type_; }

 private:
  void require_same_clock(const Time& rhs) const;

  // Nanoseconds on the clock named by clock_type_.
  int64_t ns_;
  rcl_clock_type_t clock_type_;
};

// Free overload so that Duration + Time works as well as Time + Duration.
Time operator+(const rclcpp::Duration& lhs, const rclcpp::Time& rhs);

}  // namespace rclcpp

#endif  // RCLCPP__TIME_HPP_
