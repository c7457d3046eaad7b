# How the package is installed; the layout follows the ROS 2 provider
# (cmake/VelmoraProviders.cmake):
#   bundled ROS 2   a relocatable prefix: programs in bin/, libraries and plugins in lib/,
#                   CMake package config in lib/cmake/velmora_behavior_tree with the
#                   bundled layers beside it (targets velmora::...)
#   installed ROS 2 an ament package for a colcon workspace: libraries and plugins in
#                   lib/ (on LD_LIBRARY_PATH once install/setup.bash is sourced), programs
#                   in lib/velmora_behavior_tree/ where `ros2 run` looks, exported targets
#                   velmora_behavior_tree::... and the same velmora::... names
# Both install the headers under include/velmora_behavior_tree and the example trees in
# share/velmora_behavior_tree/trees (VELMORA_INSTALL_TREES_DIR), where a ROS 2 package keeps
# its data. Programs find the trees relative to themselves, so the build tree keeps programs
# and trees at the same places relative to each other.
#
#   velmora_install_program(<target>)  builds and installs an executable where programs go
#   velmora_package()                   the package's exports and the velmora_programs target
#                                       (every installed program and plugin, so everything
#                                       `cmake --install` copies); called last
include_guard(GLOBAL)

set(VELMORA_INSTALL_TREES_DIR "share/${PROJECT_NAME}/trees")

if(VELMORA_BUNDLED_ROS)
  set(VELMORA_INSTALL_PROGRAM_DIR "${CMAKE_INSTALL_BINDIR}")
else()
  # Whatever GNUInstallDirs picks for the prefix, a ROS 2 package's libraries live in lib/.
  set(CMAKE_INSTALL_LIBDIR lib)
  set(VELMORA_INSTALL_PROGRAM_DIR "lib/${PROJECT_NAME}")
endif()

# The installed program finds the engine through its runtime path; plugins are found
# as the engine's users find them (see cmake/VelmoraPlugin.cmake).
function(velmora_install_program target)
  file(RELATIVE_PATH libdir_from_programs "/${VELMORA_INSTALL_PROGRAM_DIR}" "/${CMAKE_INSTALL_LIBDIR}")
  set_target_properties(${target} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${libdir_from_programs}"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/${VELMORA_INSTALL_PROGRAM_DIR}")
  install(TARGETS ${target} RUNTIME DESTINATION "${VELMORA_INSTALL_PROGRAM_DIR}")
  set_property(GLOBAL APPEND PROPERTY VELMORA_PROGRAMS ${target})
endfunction()

# What the install copies that the programs do not link: the plugins, opened at run time. The
# libraries come with the programs that link them.
function(_velmora_programs_target)
  get_property(programs GLOBAL PROPERTY VELMORA_PROGRAMS)
  get_property(plugins GLOBAL PROPERTY VELMORA_PLUGINS)
  add_custom_target(velmora_programs)
  add_dependencies(velmora_programs ${programs} ${plugins})
endfunction()

function(_velmora_relocatable_package)
  include(CMakePackageConfigHelpers)
  set(config_dir "${CMAKE_INSTALL_LIBDIR}/cmake/velmora_behavior_tree")
  install(EXPORT velmora_behavior_treeTargets NAMESPACE velmora:: DESTINATION "${config_dir}")
  # The package config looks for the BehaviorTree.CPP the engine was built against: the
  # bundled one beside it, or an installed one (the directory it was found in is a hint;
  # CMAKE_PREFIX_PATH finds it after a move).
  if(VELMORA_USE_SYSTEM_BTCPP)
    set(VELMORA_BUNDLED_BTCPP OFF)
    set(VELMORA_BTCPP_HINT "${behaviortree_cpp_v3_DIR}")
  else()
    set(VELMORA_BUNDLED_BTCPP ON)
    set(VELMORA_BTCPP_HINT "")
  endif()
  set(build_dir "${CMAKE_BINARY_DIR}/package")
  configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/velmora_behavior_treeConfig.cmake.in"
    "${build_dir}/velmora_behavior_treeConfig.cmake" INSTALL_DESTINATION "${config_dir}")
  write_basic_package_version_file("${build_dir}/velmora_behavior_treeConfigVersion.cmake"
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES "${build_dir}/velmora_behavior_treeConfig.cmake"
                "${build_dir}/velmora_behavior_treeConfigVersion.cmake"
          DESTINATION "${config_dir}")
endfunction()

# ament_package() belongs to the top-level directory, hence a macro.
macro(velmora_package)
  _velmora_programs_target()
  if(VELMORA_BUNDLED_ROS)
    _velmora_relocatable_package()
  else()
    ament_export_targets(velmora_behavior_treeTargets HAS_LIBRARY_TARGET)
    ament_export_dependencies(rclcpp rclcpp_action ${VELMORA_ROS_MESSAGE_PACKAGES} velmora_nav_protocol
                              behaviortree_cpp_v3 fmt spdlog)
    ament_export_include_directories("${CMAKE_INSTALL_INCLUDEDIR}/velmora_behavior_tree")
    ament_export_libraries(velmora_behavior_tree)
    ament_package(CONFIG_EXTRAS "${PROJECT_SOURCE_DIR}/cmake/velmora_behavior_tree-extras.cmake")
  endif()
endmacro()
