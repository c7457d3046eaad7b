# velmora_add_plugin(<name> SOURCES <files...> [LIBRARIES <targets...>] [NO_INSTALL])
#
# Declares one node plugin: the shared library lib<name>.so (<name> starts with
# "plugin_"), built into ${VELMORA_PLUGIN_DIR} (found there through LD_LIBRARY_PATH)
# and installed into the library directory next to the engine and BehaviorTree.CPP.
# The dlopen() that loads a plugin by bare name runs inside BehaviorTree.CPP, so an
# installed plugin is found through that library's runtime path ($ORIGIN), the
# navigator's old-style RPATH or LD_LIBRARY_PATH. NO_INSTALL keeps a plugin in the
# build tree only (plugins that exist for tests).
#
# Plugins get the shared headers of include/ (logger included) and BehaviorTree.CPP.
# BT_PLUGIN_EXPORT makes BT_REGISTER_NODES export the entry point; without it the
# macro declares a static function and the library loads without registering anything.
function(velmora_add_plugin name)
  cmake_parse_arguments(ARG "NO_INSTALL" "" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT name MATCHES "^plugin_")
    message(FATAL_ERROR "velmora_add_plugin(${name}): plugin names start with \"plugin_\"")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "velmora_add_plugin(${name}): SOURCES is required")
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  target_compile_definitions(${name} PRIVATE BT_PLUGIN_EXPORT)
  target_link_libraries(${name} PRIVATE velmora_headers BT::behaviortree_cpp_v3 ${ARG_LIBRARIES})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${VELMORA_PLUGIN_DIR}"
    CXX_VISIBILITY_PRESET default
    INSTALL_RPATH "$ORIGIN")
  velmora_warnings(${name})
  if(NOT ARG_NO_INSTALL)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    set_property(GLOBAL APPEND PROPERTY VELMORA_PLUGINS ${name})
  endif()
endfunction()

# velmora_add_plugin_groups()
#
# For a folder of node sources: includes every <group>.cmake beside them, in name order.
# Each group declares its plugins, one velmora_add_plugin call per plugin.
function(velmora_add_plugin_groups)
  file(GLOB plugin_groups CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cmake")
  list(SORT plugin_groups)
  foreach(group IN LISTS plugin_groups)
    include(${group})
  endforeach()
endfunction()
