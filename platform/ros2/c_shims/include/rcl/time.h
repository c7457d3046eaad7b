/* Clock types and time values shared by rclcpp and rcl_action. */
#ifndef RCL__TIME_H_
#define RCL__TIME_H_

#include <stdint.h>

typedef enum rcl_clock_type_e {
  RCL_CLOCK_UNINITIALIZED = 0,
  RCL_ROS_TIME,
  RCL_SYSTEM_TIME,
  RCL_STEADY_TIME
} rcl_clock_type_t;

typedef int64_t rcl_time_point_value_t;
typedef int64_t rcl_duration_value_t;

/* A signed nanosecond count tagged with the clock it belongs to. */
typedef struct rcl_time_point_s {
  rcl_time_point_value_t nanoseconds;
  rcl_clock_type_t clock_type;
} rcl_time_point_t;

typedef struct rcl_duration_s {
  rcl_duration_value_t nanoseconds;
} rcl_duration_t;

/* The long long factor makes the product 64-bit, so RCL_S_TO_NS(3) gives 3000000000 without int
   overflow, and the parenthesised argument keeps RCL_S_TO_NS(1 + 2) at 3000000000. */
#define RCL_S_TO_NS(seconds) ((seconds) * (1000LL * 1000LL * 1000LL))
#define RCL_MS_TO_NS(milliseconds) ((milliseconds) * (1000LL * 1000LL))

#endif /* RCL__TIME_H_ */
