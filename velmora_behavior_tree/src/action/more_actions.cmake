# The other action-client nodes: ControlSpin, the recovery motions, the lift checks, the
# forced global path and the path cropper.
foreach(plugin_and_source IN ITEMS
    plugin_control_spin:control_spin_action
    plugin_recovery_straight:recovery_straight
    plugin_recovery_wait:recovery_wait
    plugin_recovery_spin:recovery_spin
    plugin_lift_free:is_global_free_action
    plugin_fuzzy_lift_free:is_fuzzy_global_free_action
    plugin_force_global_path:generate_force_global_path
    plugin_crop_path:crop_path_point)
  string(REPLACE ":" ";" pair "${plugin_and_source}")
  list(GET pair 0 plugin)
  list(GET pair 1 source)
  velmora_add_plugin(${plugin}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source}.cpp LIBRARIES velmora_action_node)
endforeach()
