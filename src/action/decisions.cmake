# The near-goal supervisors (CheckNavigateTimeOut, IsLocalPlanningRetry) and the nodes that
# decide on or stand in for the local planning result (NeedToGlobalPlanning,
# WayPointsPlanning): one plugin per node type.
set(_decisions_missing "")
foreach(dependency IN ITEMS BT::behaviortree_cpp_v3 geometry_msgs velmora_nav_protocol)
  if(NOT TARGET ${dependency})
    list(APPEND _decisions_missing ${dependency})
  endif()
endforeach()

if(_decisions_missing)
  message(STATUS "decision plugins: ${_decisions_missing} missing; skipped")
else()
  velmora_add_plugin(plugin_navigation_timeout
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/is_navigation_time_out.cpp LIBRARIES geometry_msgs)
  velmora_add_plugin(plugin_local_retry
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/is_local_planning_retry.cpp LIBRARIES geometry_msgs)
  velmora_add_plugin(plugin_need_global_plan
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/need_to_global_planning.cpp LIBRARIES velmora_nav_protocol)
  velmora_add_plugin(plugin_waypoints
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/way_points_planning.cpp
    LIBRARIES velmora_nav_protocol geometry_msgs)
endif()
unset(_decisions_missing)
