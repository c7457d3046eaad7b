# The nodes of the main road: GlobalPlanning, LocalPlanning and ControlToGoal.
velmora_add_plugin(plugin_global_planning
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/global_planning_action.cpp LIBRARIES velmora_action_node)
velmora_add_plugin(plugin_local_planning
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_planning_action.cpp LIBRARIES velmora_action_node)
velmora_add_plugin(plugin_control_to_goal
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/control_action.cpp LIBRARIES velmora_action_node)
