# Service and parameter nodes: MapMarkNode on the service-call template
# (include/service_call_node.hpp) and the three SetParameter nodes on
# include/action/set_dynamic_param.hpp.
set(_service_needs BT::behaviortree_cpp_v3 rclcpp velmora_nav_protocol geometry_msgs)
set(_service_missing "")
foreach(dependency IN LISTS _service_needs)
  if(NOT TARGET ${dependency})
    list(APPEND _service_missing ${dependency})
  endif()
endforeach()

if(_service_missing)
  message(STATUS "service plugins: ${_service_missing} missing; skipped")
else()
  velmora_add_plugin(plugin_map_mark
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_mark_node.cpp
    LIBRARIES rclcpp velmora_nav_protocol geometry_msgs)
  foreach(type double bool int)
    velmora_add_plugin(plugin_set_param_${type}
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/set_param_${type}.cpp
      LIBRARIES rclcpp rcl_interfaces)
  endforeach()
endif()
unset(_service_missing)
unset(_service_needs)
