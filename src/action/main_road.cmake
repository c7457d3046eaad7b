# The action-client node template and the nodes of the main road: GlobalPlanning,
# LocalPlanning and ControlToGoal.

set(_main_road_needs BT::behaviortree_cpp_v3 rclcpp rclcpp_action velmora_nav_protocol geometry_msgs)
set(_main_road_missing "")
foreach(dependency IN LISTS _main_road_needs)
  if(NOT TARGET ${dependency})
    list(APPEND _main_road_missing ${dependency})
  endif()
endforeach()

if(_main_road_missing)
  message(STATUS "main road action plugins: ${_main_road_missing} missing; skipped")
else()
  # Everything an action-client node plugin needs besides its own message package: the
  # template header (include/velmora_bt_action_node.hpp), the ROS 2 client libraries and
  # BehaviorTree.CPP.
  add_library(velmora_action_node INTERFACE)
  target_link_libraries(velmora_action_node INTERFACE
    velmora_headers rclcpp rclcpp_action BT::behaviortree_cpp_v3)

  velmora_add_plugin(plugin_global_planning
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/global_planning_action.cpp
    LIBRARIES velmora_action_node velmora_nav_protocol geometry_msgs)
  velmora_add_plugin(plugin_local_planning
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_planning_action.cpp
    LIBRARIES velmora_action_node velmora_nav_protocol geometry_msgs)
  velmora_add_plugin(plugin_control_to_goal
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/control_action.cpp
    LIBRARIES velmora_action_node velmora_nav_protocol)
endif()
unset(_main_road_missing)
unset(_main_road_needs)
