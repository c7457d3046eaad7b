/* The middleware's predefined quality-of-service profiles. */
#ifndef RMW__QOS_PROFILES_H_
#define RMW__QOS_PROFILES_H_

#include "rmw/types.h"

/* Expands to a positional brace initialiser in the field order of rmw_qos_profile_t: the four
   arguments fill history, depth, reliability and durability, the three durations get zero,
   liveliness gets its system default and avoid_ros_namespace_conventions gets false. It is
   undefined after the profiles so includers never see it. */
#define RMW_QOS_PROFILE_(history, depth, reliability, durability)                                  \
  {                                                                                                \
    history, depth, reliability, durability, RMW_QOS_DEADLINE_DEFAULT, RMW_QOS_LIFESPAN_DEFAULT,   \
        RMW_QOS_POLICY_LIVELINESS_SYSTEM_DEFAULT, RMW_QOS_LIVELINESS_LEASE_DURATION_DEFAULT, false \
  }

/* Being static const in a header, each profile is a separate copy in every translation unit; of
   these profiles only this one is best effort, and its depth is 5. */
static const rmw_qos_profile_t rmw_qos_profile_sensor_data =
    RMW_QOS_PROFILE_(RMW_QOS_POLICY_HISTORY_KEEP_LAST, 5, RMW_QOS_POLICY_RELIABILITY_BEST_EFFORT,
                     RMW_QOS_POLICY_DURABILITY_VOLATILE);

static const rmw_qos_profile_t rmw_qos_profile_parameters =
    RMW_QOS_PROFILE_(RMW_QOS_POLICY_HISTORY_KEEP_LAST, 1000, RMW_QOS_POLICY_RELIABILITY_RELIABLE,
                     RMW_QOS_POLICY_DURABILITY_VOLATILE);

static const rmw_qos_profile_t rmw_qos_profile_default =
    RMW_QOS_PROFILE_(RMW_QOS_POLICY_HISTORY_KEEP_LAST, 10, RMW_QOS_POLICY_RELIABILITY_RELIABLE,
                     RMW_QOS_POLICY_DURABILITY_VOLATILE);

static const rmw_qos_profile_t rmw_qos_profile_services_default =
    RMW_QOS_PROFILE_(RMW_QOS_POLICY_HISTORY_KEEP_LAST, 10, RMW_QOS_POLICY_RELIABILITY_RELIABLE,
                     RMW_QOS_POLICY_DURABILITY_VOLATILE);

static const rmw_qos_profile_t rmw_qos_profile_parameter_events =
    RMW_QOS_PROFILE_(RMW_QOS_POLICY_HISTORY_KEEP_LAST, 1000, RMW_QOS_POLICY_RELIABILITY_RELIABLE,
                     RMW_QOS_POLICY_DURABILITY_VOLATILE);

/* Every field here is zero, so this profile equals a zero-initialised rmw_qos_profile_t. */
static const rmw_qos_profile_t rmw_qos_profile_system_default = RMW_QOS_PROFILE_(
    RMW_QOS_POLICY_HISTORY_SYSTEM_DEFAULT, RMW_QOS_POLICY_DEPTH_SYSTEM_DEFAULT,
    RMW_QOS_POLICY_RELIABILITY_SYSTEM_DEFAULT, RMW_QOS_POLICY_DURABILITY_SYSTEM_DEFAULT);

#undef RMW_QOS_PROFILE_

#endif /* RMW__QOS_PROFILES_H_ */
