# Run by the ros_provider_choice test (see CMakeLists.txt for the variables it gets).
cmake_minimum_required(VERSION 3.22)

# One row per configuration, run in this order in one build folder (as a developer
# re-configures after sourcing ROS 2 or forcing a provider); the first one starts afresh:
#   <case>|<rclcpp package: stub or none>|<VELMORA_ROS_PROVIDER>|<configure succeeds: yes or no>|<expected>
# where <expected> is a regular expression (without semicolons) the configure output must match.
set(cases
  "none_auto|none|AUTO|yes|ROS 2 provider: bundled"
  "stub_forced_bundled|stub|BUNDLED|yes|ROS 2 provider: bundled"
  "stub_auto|stub|AUTO|no|ROS 2 provider: installed \\(rclcpp 16\\.0\\.11 in [^\n]*stub_prefix[^\n]*\\).*\"rclcpp_action\""
  "none_forced_installed|none|INSTALLED|no|\"rclcpp\""
  "unknown_value|stub|SYSTEM|no|VELMORA_ROS_PROVIDER is \"SYSTEM\". use AUTO, INSTALLED or BUNDLED\\.")

set(build_dir "${SCRATCH_DIR}/build")
file(REMOVE_RECURSE "${build_dir}")
set(failures "")
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 case)
  list(GET fields 1 rclcpp)
  list(GET fields 2 provider)
  list(GET fields 3 succeeds)
  list(GET fields 4 expected)

  set(prefix_path "")
  if(rclcpp STREQUAL "stub")
    set(prefix_path "${STUB_PREFIX}")
  endif()
  # What an earlier case found or chose is forgotten; the caller's ROS 2 environment, if
  # any, must not take part.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_PREFIX_PATH --unset=AMENT_PREFIX_PATH
      ${CMAKE_COMMAND} -S "${PACKAGE_SOURCE_DIR}" -B "${build_dir}" -G "${GENERATOR}"
        -U rclcpp_DIR -U behaviortree_cpp_v3_DIR -U VELMORA_USE_SYSTEM_BTCPP
        "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_PREFIX_PATH=${prefix_path}"
        "-DVELMORA_ROS_PROVIDER=${provider}" -DVELMORA_BUILD_TESTS=OFF
        -DVELMORA_BUILD_BENCHMARKS=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(output "${out}${err}")

  set(problem "")
  if(succeeds STREQUAL "yes" AND NOT rc EQUAL 0)
    set(problem "configure failed (${rc})")
  elseif(succeeds STREQUAL "no" AND rc EQUAL 0)
    set(problem "configure succeeded, expected it to stop")
  elseif(NOT output MATCHES "${expected}")
    set(problem "output does not match: ${expected}")
  elseif(output MATCHES "ROS 2 provider: installed" AND output MATCHES "ROS 2 provider: bundled")
    set(problem "both providers reported")
  endif()
  if(problem)
    string(APPEND failures "\n== ${case} (rclcpp ${rclcpp}, VELMORA_ROS_PROVIDER=${provider}): ${problem}\n${output}")
  else()
    message(STATUS "${case}: ok")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${build_dir}")
