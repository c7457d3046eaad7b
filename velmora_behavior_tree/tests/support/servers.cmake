# Simulated ROS 2 servers for tests: scripted action servers (header-only template), a MapMark
# service and a parameter node, each spun on its own thread.
add_library(velmora_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sim_map_mark_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_parameter_node.cpp)
target_link_libraries(velmora_test_support
  PUBLIC velmora_test_support_headers rclcpp::rclcpp rclcpp_action::rclcpp_action
         ${velmora_nav_protocol_TARGETS})
velmora_warnings(velmora_test_support)
