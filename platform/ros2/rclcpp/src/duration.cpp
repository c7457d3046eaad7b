/*
 * Implements Duration as a signed nanosecond count. It has conversions to and from messages, rcl,
 * rmw and chrono values; arithmetic throws std::overflow_error or std::underflow_error instead of
 * wrapping, and the conversion to a message saturates.
 */
#include "rclcpp/duration.hpp"

#include "time_message.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace rclcpp {
namespace {
constexpr int64_t kNanosPerSecond = 1000000000LL;

// When the sum overflows, the sign of rhs gives the direction: INT64_MAX + 1 throws
// overflow_error, and INT64_MIN + (-1) throws underflow_error.
int64_t checked_add(int64_t lhs, int64_t rhs, const char* overflow, const char* underflow) {
  int64_t sum = 0;
  if (__builtin_add_overflow(lhs, rhs, &sum)) {
    if (rhs > 0) {
      throw std::overflow_error(overflow);
    }
    throw std::underflow_error(underflow);
  }
  return sum;
}

// Subtracting a negative value overflows upward, so rhs < 0 means overflow. For example, 0 -
// INT64_MIN throws overflow_error.
int64_t checked_subtract(int64_t lhs, int64_t rhs, const char* overflow, const char* underflow) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(lhs, rhs, &difference)) {
    if (rhs < 0) {
      throw std::overflow_error(overflow);
    }
    throw std::underflow_error(underflow);
  }
  return difference;
}
}  // namespace

// The seconds may be negative and the nanoseconds are added to them: Duration(-1, 500000000) holds
// -500000000 ns.
Duration::Duration(int32_t seconds, uint32_t nanoseconds)
    : ns_(static_cast<int64_t>(seconds) * kNanosPerSecond + static_cast<int64_t>(nanoseconds)) {}

Duration::Duration(std::chrono::nanoseconds nanoseconds) : ns_(nanoseconds.count()) {}

Duration::Duration(const builtin_interfaces::msg::Duration& duration_msg)
    : Duration(duration_msg.sec, duration_msg.nanosec) {}

Duration::Duration(const rcl_duration_t& duration) : ns_(duration.nanoseconds) {}

Duration::operator builtin_interfaces::msg::Duration() const {
  const int64_t max_ns =
      static_cast<int64_t>(std::numeric_limits<int32_t>::max()) * kNanosPerSecond +
      (kNanosPerSecond - 1);
  const int64_t min_ns =
      static_cast<int64_t>(std::numeric_limits<int32_t>::min()) * kNanosPerSecond;
  // Saturate rather than wrap when the span does not fit the message.
  const int64_t ns = ns_ > max_ns ? max_ns : (ns_ < min_ns ? min_ns : ns_);
  return detail::to_time_message<builtin_interfaces::msg::Duration>(ns);
}

Duration& Duration::operator=(const builtin_interfaces::msg::Duration& duration_msg) {
  *this = Duration(duration_msg);
  return *this;
}

Duration Duration::operator+(const Duration& rhs) const {
  return from_nanoseconds(checked_add(ns_, rhs.ns_, "addition leads to int64_t overflow",
                                      "addition leads to int64_t underflow"));
}

Duration& Duration::operator+=(const Duration& rhs) {
  *this = *this + rhs;
  return *this;
}

Duration Duration::operator-(const Duration& rhs) const {
  return from_nanoseconds(checked_subtract(ns_, rhs.ns_,
                                           "duration subtraction leads to int64_t overflow",
                                           "duration subtraction leads to int64_t underflow"));
}

Duration& Duration::operator-=(const Duration& rhs) {
  *this = *this - rhs;
  return *this;
}

Duration Duration::operator*(double scale) const {
  if (!std::isfinite(scale)) {
    throw std::runtime_error("abnormal scale in rclcpp::Duration");
  }
  // long double holds the product without wrapping. The cast below truncates toward zero, so 3 ns
  // times 0.5 gives 1 ns.
  const long double scaled = static_cast<long double>(ns_) * scale;
  if (scaled > static_cast<long double>(std::numeric_limits<int64_t>::max())) {
    throw std::overflow_error("duration scaling leads to int64_t overflow");
  }
  if (scaled < static_cast<long double>(std::numeric_limits<int64_t>::min())) {
    throw std::underflow_error("duration scaling leads to int64_t underflow");
  }
  return from_nanoseconds(static_cast<int64_t>(scaled));
}

Duration& Duration::operator*=(double scale) {
  *this = *this * scale;
  return *this;
}

Duration Duration::max() {
  // Equals the upper bound that the message conversion saturates to.
  return Duration(std::numeric_limits<int32_t>::max(), 999999999);
}

Duration Duration::from_seconds(double seconds) {
  // Converts through double and truncates toward zero: 2.5 s gives 2500000000 ns.
  return from_nanoseconds(static_cast<int64_t>(seconds * 1e9));
}

Duration Duration::from_nanoseconds(rcl_duration_value_t nanoseconds) {
  Duration duration;
  // Sets the count directly, with no conversion or range step.
  duration.ns_ = nanoseconds;
  return duration;
}

Duration Duration::from_rmw_time(rmw_time_t duration) {
  return from_nanoseconds(static_cast<int64_t>(duration.sec) * kNanosPerSecond +
                          static_cast<int64_t>(duration.nsec));
}

double Duration::seconds() const {
  // Plain double division, so large counts lose sub-nanosecond precision.
  return static_cast<double>(ns_) / 1e9;
}

rmw_time_t Duration::to_rmw_time() const {
  if (ns_ < 0) {
    throw std::runtime_error("rmw_time_t cannot be negative");
  }
  rmw_time_t time;
  // Splits the count into whole seconds and remainder: 1500000000 ns gives sec 1 and nsec
  // 500000000.
  time.sec = static_cast<uint64_t>(ns_ / kNanosPerSecond);
  time.nsec = static_cast<uint64_t>(ns_ % kNanosPerSecond);
  return time;
}

}  // namespace rclcpp
