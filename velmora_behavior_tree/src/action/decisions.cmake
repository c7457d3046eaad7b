# The near-goal supervisors (CheckNavigateTimeOut, IsLocalPlanningRetry) and the nodes that
# decide on or stand in for the local planning result (NeedToGlobalPlanning,
# WayPointsPlanning): one plugin per node type.
velmora_add_plugin(plugin_navigation_timeout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/is_navigation_time_out.cpp LIBRARIES ${geometry_msgs_TARGETS})
velmora_add_plugin(plugin_local_retry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/is_local_planning_retry.cpp LIBRARIES ${geometry_msgs_TARGETS})
velmora_add_plugin(plugin_need_global_plan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/need_to_global_planning.cpp LIBRARIES ${velmora_nav_protocol_TARGETS})
velmora_add_plugin(plugin_waypoints
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/way_points_planning.cpp
  LIBRARIES ${velmora_nav_protocol_TARGETS} ${geometry_msgs_TARGETS})
