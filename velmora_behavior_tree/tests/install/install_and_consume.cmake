# Run by the install_consumer test (see CMakeLists.txt for the variables it gets).
cmake_minimum_required(VERSION 3.22)

# Runs one step with LD_LIBRARY_PATH removed (ARGN may start with VAR=value settings);
# any failure ends the test with its output.
function(run_step what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

set(staged "${SCRATCH_DIR}/staged")
set(prefix "${SCRATCH_DIR}/prefix")
set(consumer_build "${SCRATCH_DIR}/consumer")
file(REMOVE_RECURSE "${SCRATCH_DIR}")

run_step("Installing ${PROJECT_BUILD_DIR}"
  ${CMAKE_COMMAND} --install "${PROJECT_BUILD_DIR}" --prefix "${staged}")
file(RENAME "${staged}" "${prefix}")

# Still present build or source paths would keep the package working here and break
# it on any other machine.
file(GLOB_RECURSE package_files "${prefix}/lib/cmake/*")
foreach(file IN LISTS package_files)
  file(READ "${file}" text)
  foreach(path IN ITEMS "${PROJECT_BUILD_DIR}" "${PROJECT_SOURCE_DIR}" "${staged}")
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} refers to ${path}")
    endif()
  endforeach()
endforeach()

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
set(run_environment "")
if(PLUGINS_ON_LIBRARY_PATH)
  set(run_environment "LD_LIBRARY_PATH=${prefix}/lib")
endif()
run_step("Running the consumer" ${run_environment} "${consumer_build}/install_consumer")
message(STATUS "${step_output}")
