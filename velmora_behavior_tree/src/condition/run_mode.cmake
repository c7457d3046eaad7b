# SetRunMode, the nine run-mode conditions and IsSpinLocalPlanning: one plugin per node type.
velmora_add_plugin(plugin_set_run_mode SOURCES ${CMAKE_CURRENT_LIST_DIR}/set_run_mode.cpp)

set(_run_mode_conditions
  navigate:is_navigate_condition
  follow_path:is_follow_path_condition
  charge:is_charge_condition
  lift_waiting:is_lift_waiting_area
  navigate_dynamic:is_navigate_for_dynamic_condition
  dynamic_coverage:is_dynamic_coverage
  residue_zones:is_navigation_for_dynamic_coverage_residues_zones_condition
  water_uptake:is_navigate_for_water_uptake_condition
  fixed_distance:is_fixed_distance_navigate_condition)
foreach(condition IN LISTS _run_mode_conditions)
  string(REPLACE ":" ";" condition "${condition}")
  list(GET condition 0 plugin)
  list(GET condition 1 source)
  velmora_add_plugin(plugin_cond_${plugin} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source}.cpp)
endforeach()
unset(_run_mode_conditions)

velmora_add_plugin(plugin_cond_spin_local
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/is_spin_local_planning.cpp
  LIBRARIES ${velmora_nav_protocol_TARGETS})
