# The other action-client nodes: ControlSpin, the recovery motions (RecoveryStraight,
# RecoveryWait, RecoverySpin), the lift checks (IsGlobalFree, IsFuzzyGlobalFree), the forced
# global path and the path cropper. Built on the template target of main_road.cmake.
if(NOT TARGET velmora_action_node OR NOT TARGET geometry_msgs)
  message(STATUS "more action plugins: velmora_action_node or geometry_msgs missing; skipped")
else()
  function(_velmora_more_action name source)
    velmora_add_plugin(${name}
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source}
      LIBRARIES velmora_action_node velmora_nav_protocol geometry_msgs)
  endfunction()

  _velmora_more_action(plugin_control_spin control_spin_action.cpp)
  _velmora_more_action(plugin_recovery_straight recovery_straight.cpp)
  _velmora_more_action(plugin_recovery_wait recovery_wait.cpp)
  _velmora_more_action(plugin_recovery_spin recovery_spin.cpp)
  _velmora_more_action(plugin_lift_free is_global_free_action.cpp)
  _velmora_more_action(plugin_fuzzy_lift_free is_fuzzy_global_free_action.cpp)
  _velmora_more_action(plugin_force_global_path generate_force_global_path.cpp)
  _velmora_more_action(plugin_crop_path crop_path_point.cpp)
endif()
