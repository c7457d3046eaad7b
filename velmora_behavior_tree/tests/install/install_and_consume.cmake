# Run by the install_consumer test (see CMakeLists.txt for the variables it gets).
cmake_minimum_required(VERSION 3.22)

# Runs one step with LD_LIBRARY_PATH removed (ARGN may start with VAR=value settings) in the
# folder `step_directory` names (default: the test's own); any failure ends the test with its
# output.
function(run_step what)
  if(NOT step_directory)
    set(step_directory "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${ARGN}
                  WORKING_DIRECTORY "${step_directory}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

# What each `target_link_libraries(<target> PRIVATE ...)` of `file` links: one element of `out`
# a call, its targets separated by spaces.
function(linked_targets out file target)
  file(READ "${file}" text)
  string(REGEX MATCHALL "target_link_libraries\\(${target} PRIVATE[^)]*\\)" calls "${text}")
  set(lists "")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^target_link_libraries\\(${target} PRIVATE|\\)$" "" linked "${call}")
    string(REGEX REPLACE "[ \t\r\n]+" ";" linked "${linked}")
    list(REMOVE_ITEM linked "")
    list(JOIN linked " " linked)
    list(APPEND lists "${linked}")
  endforeach()
  set(${out} "${lists}" PARENT_SCOPE)
endfunction()

# The README's navigator snippets (a bare machine, a ROS 2 workspace) link exactly what the
# consumer, a navigator that creates its node, links: the build below proves them enough.
linked_targets(consumer_links "${CONSUMER_SOURCE_DIR}/CMakeLists.txt" install_consumer)
linked_targets(readme_links "${PROJECT_SOURCE_DIR}/README.md" my_navigator)
list(LENGTH readme_links readme_snippets)
if(readme_snippets LESS 2)
  message(FATAL_ERROR "README.md: ${readme_snippets} navigator snippets found, 2 expected "
                      "(a bare machine, a ROS 2 workspace)")
endif()
foreach(snippet IN LISTS readme_links)
  if(NOT snippet STREQUAL consumer_links)
    message(FATAL_ERROR "README.md: a navigator snippet links \"${snippet}\", the consumer "
                        "\"${consumer_links}\"")
  endif()
endforeach()

set(staged "${SCRATCH_DIR}/staged")
set(prefix "${SCRATCH_DIR}/prefix")
set(consumer_build "${SCRATCH_DIR}/consumer")
file(REMOVE_RECURSE "${SCRATCH_DIR}")

run_step("Installing ${PROJECT_BUILD_DIR}"
  ${CMAKE_COMMAND} --install "${PROJECT_BUILD_DIR}" --prefix "${staged}")
file(RENAME "${staged}" "${prefix}")

# Still present build or source paths would keep the package working here and break
# it on any other machine. Compiled files are read without their debugging information,
# which names the sources (and not at all where OBJCOPY is empty); what the programs find at
# run time is checked by running them below.
set(stripped "${SCRATCH_DIR}/stripped")
file(GLOB_RECURSE package_files "${prefix}/*")
foreach(file IN LISTS package_files)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46" OR magic STREQUAL "213c6172")  # ELF, ar archive
    if(NOT OBJCOPY)
      continue()
    endif()
    run_step("Taking the debugging information off ${file}"
      "${OBJCOPY}" --strip-debug "${file}" "${stripped}")
    file(STRINGS "${stripped}" texts)
  else()
    file(READ "${file}" texts)
  endif()
  foreach(path IN ITEMS "${PROJECT_BUILD_DIR}" "${PROJECT_SOURCE_DIR}" "${staged}")
    string(FIND "${texts}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} refers to ${path}")
    endif()
  endforeach()
endforeach()
file(REMOVE "${stripped}")

# The consumer finds the package through the moved prefix, and what the package depends on
# where the project found it; package registries stay out.
if(DEPENDENCY_PREFIXES)
  if("$ENV{CMAKE_PREFIX_PATH}" STREQUAL "")
    set(ENV{CMAKE_PREFIX_PATH} "${DEPENDENCY_PREFIXES}")
  else()
    set(ENV{CMAKE_PREFIX_PATH} "${DEPENDENCY_PREFIXES}:$ENV{CMAKE_PREFIX_PATH}")
  endif()
endif()
run_step("Configuring the consumer"
  ${CMAKE_COMMAND} -S "${CONSUMER_SOURCE_DIR}" -B "${consumer_build}" -G "${GENERATOR}"
    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" "-DCMAKE_PREFIX_PATH=${prefix}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON)
run_step("Building the consumer" ${CMAKE_COMMAND} --build "${consumer_build}")
# Where the runtime paths cannot lead (see CMakeLists.txt), the consumer and the installed
# navigator both get the library path a user would set: the moved prefix's library folder,
# then those of the prefixes the project found its dependencies in.
set(run_environment "")
if(PLUGINS_ON_LIBRARY_PATH)
  set(library_path "${prefix}/${LIBRARY_DIR}")
  string(REPLACE ":" ";" dependency_prefixes "${DEPENDENCY_PREFIXES}")
  foreach(dependency_prefix IN LISTS dependency_prefixes)
    foreach(folder IN ITEMS "${dependency_prefix}/${LIBRARY_DIR}" "${dependency_prefix}/lib")
      if(IS_DIRECTORY "${folder}" AND NOT "${folder}" IN_LIST library_path)
        list(APPEND library_path "${folder}")
      endif()
    endforeach()
  endforeach()
  list(JOIN library_path ":" library_path)
  set(run_environment "LD_LIBRARY_PATH=${library_path}")
endif()
run_step("Running the consumer" ${run_environment} "${consumer_build}/install_consumer")
message(STATUS "${step_output}")

# The installed navigator runs its default tree, the one installed with it in the moved prefix
# (the source tree is still in its place, so a path into it would run too: the path the
# navigator reports tells). The simulated servers run in its process, as the bundled ROS 2
# connects nodes only within one.
file(REAL_PATH "${prefix}" real_prefix)
set(navigator "${prefix}/${PROGRAM_DIR}/velmora_navigator")
set(installed_trees "${real_prefix}/${TREES_DIR}")
function(expect_success what output)
  foreach(text IN ITEMS "Result is SUCCESS" "run returned COMPLETED (0)" ${ARGN})
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what}: \"${text}\" missing from its output:\n${output}")
    endif()
  endforeach()
endfunction()
run_step("Running the installed navigator with its default tree"
  ${run_environment} "${navigator}" --in-process-servers --speed 2)
expect_success("The installed navigator with its default tree" "${step_output}"
  "Navigator: tree ${installed_trees}/navigate.xml built")
# A relative --tree is read from the working directory, not from the program's folder.
set(step_directory "${installed_trees}")
run_step("Running the installed navigator with a relative --tree"
  ${run_environment} "${navigator}" --in-process-servers --speed 2 --tree waypoints.xml
  --run-mode 300)
expect_success("The installed navigator with a relative --tree" "${step_output}"
  "Navigator: tree waypoints.xml built")
