# Part of the package config of the ament-installed velmora_behavior_tree (ament_package
# CONFIG_EXTRAS). The exported dependencies come through ament_export_dependencies;
# libsystemd, which the logger links, has no CMake package.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::SYSTEMD)
  pkg_check_modules(SYSTEMD REQUIRED QUIET IMPORTED_TARGET libsystemd)
endif()

# The names the relocatable package gives (velmora::velmora_behavior_tree, ...), so that a
# navigator's CMake is the same on a bare machine and in a workspace. They forward to the
# exported velmora_behavior_tree:: targets, which links resolve when the build is generated,
# so it does not matter whether those are already loaded here.
foreach(_velmora_target velmora_behavior_tree velmora_headers velmora_logger velmora_action_node)
  if(NOT TARGET velmora::${_velmora_target})
    add_library(velmora::${_velmora_target} INTERFACE IMPORTED)
    set_target_properties(velmora::${_velmora_target} PROPERTIES
      INTERFACE_LINK_LIBRARIES velmora_behavior_tree::${_velmora_target})
  endif()
endforeach()
unset(_velmora_target)
