/*
 * Implements a clock-tagged point in time stored as a signed nanosecond count. Comparisons and
 * Time minus Time throw std::runtime_error when the clock types differ. Arithmetic with a Duration
 * keeps this object's clock type and uses checked int64 addition and subtraction, throwing
 * std::overflow_error or std::underflow_error instead of wrapping. Conversion to the message form
 * goes through detail::to_time_message.
 */
#include "rclcpp/time.hpp"

#include "time_message.hpp"

#include <limits>
#include <stdexcept>
#include <string>

namespace rclcpp {
namespace {
constexpr int64_t kNanosPerSecond = 1000000000LL;

void reject_negative(int64_t seconds) {
  if (seconds < 0) {
    throw std::runtime_error("cannot store a negative time point in rclcpp::Time");
  }
}
}  // namespace

// For example seconds 2 and nanoseconds 500000000 give ns_ 2500000000; only negative seconds are
// rejected here, while the nanosecond and rcl_time_point constructors accept negative counts.
Time::Time(int32_t seconds, uint32_t nanoseconds, rcl_clock_type_t clock_type)
    : ns_(static_cast<int64_t>(seconds) * kNanosPerSecond + static_cast<int64_t>(nanoseconds)),
      clock_type_(clock_type) {
  reject_negative(seconds);
}

Time::Time(int64_t nanoseconds, rcl_clock_type_t clock_type)
    : ns_(nanoseconds), clock_type_(clock_type) {}

Time::Time(const builtin_interfaces::msg::Time& time_msg, rcl_clock_type_t clock_type)
    : Time(time_msg.sec, time_msg.nanosec, clock_type) {}

Time::Time(const rcl_time_point_t& time_point)
    : ns_(time_point.nanoseconds), clock_type_(time_point.clock_type) {}

Time::operator builtin_interfaces::msg::Time() const {
  return detail::to_time_message<builtin_interfaces::msg::Time>(ns_);
}

// The clock type becomes whatever Time(time_msg) defaults to, not the one this object had.
Time& Time::operator=(const builtin_interfaces::msg::Time& time_msg) {
  *this = Time(time_msg);
  return *this;
}

void Time::require_same_clock(const Time& rhs) const {
  if (clock_type_ != rhs.clock_type_) {
    throw std::runtime_error("can't compare times with different time sources");
  }
}

bool Time::operator==(const Time& rhs) const {
  require_same_clock(rhs);
  return ns_ == rhs.ns_;
}

bool Time::operator!=(const Time& rhs) const {
  return !(*this == rhs);
}

bool Time::operator<(const Time& rhs) const {
  require_same_clock(rhs);
  return ns_ < rhs.ns_;
}

bool Time::operator<=(const Time& rhs) const {
  require_same_clock(rhs);
  return ns_ <= rhs.ns_;
}

bool Time::operator>=(const Time& rhs) const {
  require_same_clock(rhs);
  return ns_ >= rhs.ns_;
}

bool Time::operator>(const Time& rhs) const {
  require_same_clock(rhs);
  return ns_ > rhs.ns_;
}

Time Time::operator+(const Duration& rhs) const {
  int64_t sum = 0;
  // The sign of the duration tells the direction: ns_ of INT64_MAX minus 1 plus a duration of 2 ns
  // throws overflow_error, and a negative duration going below INT64_MIN throws underflow_error.
  if (__builtin_add_overflow(ns_, rhs.nanoseconds(), &sum)) {
    if (rhs.nanoseconds() > 0) {
      throw std::overflow_error("addition leads to int64_t overflow");
    }
    throw std::underflow_error("addition leads to int64_t underflow");
  }
  return Time(sum, clock_type_);
}

Duration Time::operator-(const Time& rhs) const {
  if (clock_type_ != rhs.clock_type_) {
    throw std::runtime_error("can't subtract times with different time sources [" +
                             std::to_string(clock_type_) +
                             " != " + std::to_string(rhs.clock_type_) + "]");
  }
  int64_t difference = 0;
  if (__builtin_sub_overflow(ns_, rhs.ns_, &difference)) {
    // Subtracting a negative count can only overflow past INT64_MAX; subtracting a non-negative
    // one can only go below INT64_MIN.
    if (rhs.ns_ < 0) {
      throw std::overflow_error("time subtraction leads to int64_t overflow");
    }
    throw std::underflow_error("time subtraction leads to int64_t underflow");
  }
  return Duration::from_nanoseconds(difference);
}

Time Time::operator-(const Duration& rhs) const {
  int64_t difference = 0;
  if (__builtin_sub_overflow(ns_, rhs.nanoseconds(), &difference)) {
    if (rhs.nanoseconds() < 0) {
      throw std::overflow_error("time subtraction leads to int64_t overflow");
    }
    throw std::underflow_error("time subtraction leads to int64_t underflow");
  }
  return Time(difference, clock_type_);
}

Time& Time::operator+=(const Duration& rhs) {
  *this = *this + rhs;
  return *this;
}

Time& Time::operator-=(const Duration& rhs) {
  *this = *this - rhs;
  return *this;
}

Time Time::max() {
  // That is 2147483647999999999 ns, on the constructor's default clock type.
  return Time(std::numeric_limits<int32_t>::max(), 999999999);
}

double Time::seconds() const {
  // A double keeps about 15 to 16 significant digits, so counts above roughly 2^53 ns lose
  // nanosecond precision; 1500000000 ns gives 1.5.
  return static_cast<double>(ns_) / 1e9;
}

Time operator+(const Duration& lhs, const Time& rhs) {
  return rhs + lhs;
}

}  // namespace rclcpp
