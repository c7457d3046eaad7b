# velmora_add_plugin(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# Declares one node plugin: the shared library lib<name>.so, built into the
# plugin directory of the build tree (found through LD_LIBRARY_PATH there) and
# installed into the library directory next to the engine, where the engine's
# dlopen() finds it through the runtime path of the navigator.
#
# Every plugin compiles the logger header in and links BehaviorTree.CPP; fmt
# and libsystemd come from the engine library already loaded in the process,
# so plugins do not link them (symbols resolve at load time).
function(velmora_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE velmora_logger BT::behaviortree_cpp_v3 ${ARG_LIBRARIES})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${VELMORA_PLUGIN_DIR}"
    CXX_VISIBILITY_PRESET default)
  velmora_warnings(${name})
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set_property(GLOBAL APPEND PROPERTY VELMORA_PLUGINS ${name})
endfunction()
