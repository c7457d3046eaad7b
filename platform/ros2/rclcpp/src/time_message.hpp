// Shared by Time and Duration: the {sec, nanosec} message form of a nanosecond count.
#ifndef RCLCPP_SRC__TIME_MESSAGE_HPP_
#define RCLCPP_SRC__TIME_MESSAGE_HPP_

#include <cstdint>

namespace rclcpp {
namespace detail {

// Seconds round toward minus infinity so that nanosec is never negative.
template <typename MessageT>
MessageT to_time_message(int64_t nanoseconds) {
  constexpr int64_t kNanosPerSecond = 1000000000LL;
  int64_t seconds = nanoseconds / kNanosPerSecond;
  int64_t remainder = nanoseconds % kNanosPerSecond;
  if (remainder < 0) {
    remainder += kNanosPerSecond;
    --seconds;
  }
  MessageT message;
  message.sec = static_cast<int32_t>(seconds);
  message.nanosec = static_cast<uint32_t>(remainder);
  return message;
}

}  // namespace detail
}  // namespace rclcpp

#endif  // RCLCPP_SRC__TIME_MESSAGE_HPP_
