# Where ROS 2 (rclcpp, rclcpp_action, the message packages, velmora_nav_protocol) and
# BehaviorTree.CPP come from. Either provider defines the same names, the ones an
# installed ROS 2 Humble gives:
#   rclcpp::rclcpp, rclcpp_action::rclcpp_action, BT::behaviortree_cpp_v3 and
#   ${<pkg>_TARGETS} for builtin_interfaces, unique_identifier_msgs, std_msgs,
#   geometry_msgs, action_msgs, rcl_interfaces and velmora_nav_protocol,
# so the rest of the project links those and never asks which provider it got.
#
# VELMORA_ROS_PROVIDER (cache):
#   AUTO       the installed ROS 2 when find_package(rclcpp) succeeds (a sourced
#              Humble environment or workspace), otherwise the bundled layer
#   INSTALLED  the installed ROS 2; configuring fails when rclcpp cannot be found
#   BUNDLED    the bundled layer of ${VELMORA_PLATFORM_DIR}, even where ROS 2 is sourced
# VELMORA_USE_SYSTEM_BTCPP (cache): an installed BehaviorTree.CPP v3 instead of the
#   bundled one; ON by default with the installed ROS 2.
#
# Prints the choice and sets, for the rest of the configuration,
#   VELMORA_ROS_PROVIDER  the provider chosen: INSTALLED or BUNDLED (AUTO resolved)
#   VELMORA_BUNDLED_ROS   ON when the bundled layer provides ROS 2: its own suites and the
#                         relocatable install go with it
include_guard(GLOBAL)

set(VELMORA_ROS_PROVIDER AUTO CACHE STRING "Where ROS 2 comes from: AUTO, INSTALLED or BUNDLED")
set_property(CACHE VELMORA_ROS_PROVIDER PROPERTY STRINGS AUTO INSTALLED BUNDLED)

# The standard interface packages the system uses, besides its own velmora_nav_protocol.
set(VELMORA_ROS_MESSAGE_PACKAGES builtin_interfaces unique_identifier_msgs std_msgs geometry_msgs
                                 action_msgs rcl_interfaces)

string(TOUPPER "${VELMORA_ROS_PROVIDER}" _velmora_ros_provider)
if(_velmora_ros_provider STREQUAL "AUTO")
  find_package(rclcpp QUIET)
  if(rclcpp_FOUND)
    set(_velmora_ros_provider INSTALLED)
  else()
    set(_velmora_ros_provider BUNDLED)
  endif()
elseif(_velmora_ros_provider STREQUAL "INSTALLED")
  find_package(rclcpp REQUIRED)
elseif(NOT _velmora_ros_provider STREQUAL "BUNDLED")
  message(FATAL_ERROR
    "VELMORA_ROS_PROVIDER is \"${VELMORA_ROS_PROVIDER}\"; use AUTO, INSTALLED or BUNDLED.")
endif()

# From here on the variable holds the provider chosen; the cache keeps what was asked for.
set(VELMORA_ROS_PROVIDER ${_velmora_ros_provider})
if(_velmora_ros_provider STREQUAL "INSTALLED")
  set(VELMORA_BUNDLED_ROS OFF)
  message(STATUS "velmora: ROS 2 provider: installed (rclcpp ${rclcpp_VERSION} in ${rclcpp_DIR})")
else()
  set(VELMORA_BUNDLED_ROS ON)
  message(STATUS "velmora: ROS 2 provider: bundled (${VELMORA_PLATFORM_DIR}/ros2)")
endif()
unset(_velmora_ros_provider)

# Declared here, after the ROS 2 choice: with an installed ROS 2 the installed
# BehaviorTree.CPP (the one its other packages use) is the default.
if(VELMORA_BUNDLED_ROS)
  option(VELMORA_USE_SYSTEM_BTCPP "Use an installed BehaviorTree.CPP v3 instead of the bundled one" OFF)
else()
  option(VELMORA_USE_SYSTEM_BTCPP "Use an installed BehaviorTree.CPP v3 instead of the bundled one" ON)
endif()

if(NOT VELMORA_BUNDLED_ROS)
  # An installed interface package's find_package() sets <pkg>_TARGETS.
  foreach(_velmora_package IN ITEMS rclcpp_action ${VELMORA_ROS_MESSAGE_PACKAGES} velmora_nav_protocol)
    find_package(${_velmora_package} REQUIRED)
  endforeach()
  unset(_velmora_package)
  find_package(ament_cmake REQUIRED)
else()
  # The message packages come first: the bundled ROS 2 layer includes their headers.
  include(VelmoraInterfaces)
endif()

if(VELMORA_USE_SYSTEM_BTCPP)
  find_package(behaviortree_cpp_v3 REQUIRED)
  # Builds of BehaviorTree.CPP v3 without the namespaced target export the bare one.
  if(NOT TARGET BT::behaviortree_cpp_v3)
    add_library(BT::behaviortree_cpp_v3 INTERFACE IMPORTED)
    target_link_libraries(BT::behaviortree_cpp_v3 INTERFACE behaviortree_cpp_v3)
  endif()
  message(STATUS "velmora: BehaviorTree.CPP: installed (${behaviortree_cpp_v3_DIR})")
else()
  message(STATUS "velmora: BehaviorTree.CPP: bundled (${VELMORA_PLATFORM_DIR}/behaviortree_cpp_v3)")
endif()

# The bundled pieces the choices above leave to the platform layer.
if(VELMORA_BUNDLED_ROS OR NOT VELMORA_USE_SYSTEM_BTCPP)
  add_subdirectory("${VELMORA_PLATFORM_DIR}" "${CMAKE_BINARY_DIR}/platform")
endif()
