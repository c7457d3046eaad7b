# Control nodes: one plugin per node type.
velmora_add_plugin(plugin_recovery_running SOURCES ${CMAKE_CURRENT_LIST_DIR}/recovery_running_node.cpp)
velmora_add_plugin(plugin_dependent SOURCES ${CMAKE_CURRENT_LIST_DIR}/dependent_node.cpp)
velmora_add_plugin(plugin_once_control SOURCES ${CMAKE_CURRENT_LIST_DIR}/once_control.cpp)
