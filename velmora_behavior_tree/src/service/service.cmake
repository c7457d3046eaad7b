# Service and parameter nodes: MapMarkNode on the service-call template
# (include/service_call_node.hpp) and the three SetParameter nodes on
# include/action/set_dynamic_param.hpp.
velmora_add_plugin(plugin_map_mark
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_mark_node.cpp
  LIBRARIES rclcpp::rclcpp ${velmora_nav_protocol_TARGETS} ${geometry_msgs_TARGETS})
foreach(type double bool int)
  velmora_add_plugin(plugin_set_param_${type}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/set_param_${type}.cpp
    LIBRARIES rclcpp::rclcpp ${rcl_interfaces_TARGETS})
endforeach()
