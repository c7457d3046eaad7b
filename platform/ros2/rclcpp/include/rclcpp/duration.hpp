/*
 * Declares Duration, a value type carried as a single signed nanosecond count in ns_. It converts
 * to and from std::chrono durations, builtin_interfaces duration messages, rcl durations and rmw
 * times through its constructors, the message conversion operator and the static factories.
 * Comparisons and nanoseconds() read ns_ directly.
 */
#ifndef RCLCPP__DURATION_HPP_
#define RCLCPP__DURATION_HPP_

#include <chrono>
#include <cstdint>

#include "builtin_interfaces/msg/duration.hpp"
#include "rcl/time.h"
#include "rmw/types.h"

namespace rclcpp {

// A signed span of time in nanoseconds. Comparisons never throw; arithmetic checks overflow.
class Duration {
 public:
  Duration(int32_t seconds, uint32_t nanoseconds);
  explicit Duration(std::chrono::nanoseconds nanoseconds);
  // Implicit conversion from any std::chrono duration, done with duration_cast to nanoseconds:
  // std::chrono::seconds(2) becomes 2000000000, and a fractional floating-point count is truncated
  // toward zero.
  template <class Rep, class Period>
  Duration(const std::chrono::duration<Rep, Period>& duration)  // NOLINT: implicit on purpose
      : Duration(std::chrono::duration_cast<std::chrono::nanoseconds>(duration)) {}
  Duration(const builtin_interfaces::msg::Duration& duration_msg);  // NOLINT: implicit
  explicit Duration(const rcl_duration_t& duration);
  Duration(const Duration& rhs) = default;
  virtual ~Duration() = default;

  operator builtin_interfaces::msg::Duration() const;
  Duration& operator=(const Duration& rhs) = default;
  Duration& operator=(const builtin_interfaces::msg::Duration& duration_msg);

  bool operator==(const Duration& rhs) const { return ns_ == rhs.ns_; }
  bool operator!=(const Duration& rhs) const { return ns_ != rhs.ns_; }
  bool operator<(const Duration& rhs) const { return ns_ < rhs.ns_; }
  bool operator<=(const Duration& rhs) const { return ns_ <= rhs.ns_; }
  bool operator>=(const Duration& rhs) const { return ns_ >= rhs.ns_; }
  bool operator>(const Duration& rhs) const { return ns_ > rhs.ns_; }

  Duration operator+(const Duration& rhs) const;
  Duration& operator+=(const Duration& rhs);
  Duration operator-(const Duration& rhs) const;
  Duration& operator-=(const Duration& rhs);
  Duration operator*(double scale) const;
  Duration& operator*=(double scale);

  static Duration max();
  static Duration from_seconds(double seconds);
  static Duration from_nanoseconds(rcl_duration_value_t nanoseconds);
  static Duration from_rmw_time(rmw_time_t duration);

  rcl_duration_value_t nanoseconds() const { return ns_; }
  double seconds() const;
  rmw_time_t to_rmw_time() const;

  template <class DurationT>
  DurationT to_chrono() const {
    // duration_cast truncates toward zero, so 1500000 ns as milliseconds is 1 ms and -1500000 ns
    // is -1 ms.
    return std::chrono::duration_cast<DurationT>(std::chrono::nanoseconds(ns_));
  }

 private:
  // Private, so outside code cannot build a Duration without giving a value; ns_ starts at 0.
  Duration() = default;
  rcl_duration_value_t ns_ = 0;
};

}  // namespace rclcpp

#endif  // RCLCPP__DURATION_HPP_
