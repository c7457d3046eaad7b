# ROS 2 interface packages built with Debian's rosidl C++ generator, without
# ament or colcon.
#
#   velmora_interface_package(<pkg> <source dir> [DEPENDS <pkgs...>])
#
# turns <source dir>/{msg,srv,action}/* into the header-only INTERFACE target
# <pkg> and sets <pkg>_TARGETS to it (as the alias <pkg>::<pkg>), the variable
# an installed interface package's find_package() sets. One build step per package runs the adapter (.msg/.srv/.action ->
# .idl) and the generator (.idl -> headers) in one Python process. The
# generator never reads the IDL of other packages, so packages generate
# independently; DEPENDS only passes the include paths on to consumers.
#
#   velmora_typesupport_library(<target> HANDLES_DIR <dir> PACKAGES <pkgs...>)
#
# builds the static library of rosidl_typesupport_cpp hooks for every
# interface of the listed packages (see the function below).
#
# Both install their target into the export set velmora_behavior_treeTargets
# and their headers under include/<target>/, as ROS 2 lays packages out.
include_guard(GLOBAL)

set(VELMORA_INTERFACES_GEN_DIR "${CMAKE_BINARY_DIR}/interfaces_gen")

# Debian's rosidl modules live in the distribution's dist-packages, which
# another python3 earlier on PATH (pyenv, a venv) cannot import. Empy must be
# 3.x: the rosidl 3.x templates use options that empy 4 removed.
function(_velmora_find_rosidl_python)
  set(probe "import em, rosidl_adapter.main, rosidl_generator_cpp; em.BUFFERED_OPT")
  find_program(path_python python3 NO_CACHE)
  set(candidates "${VELMORA_ROSIDL_PYTHON}" "${path_python}" /usr/bin/python3)
  list(REMOVE_DUPLICATES candidates)
  foreach(python IN LISTS candidates)
    if(python AND EXISTS "${python}")
      execute_process(COMMAND "${python}" -c "${probe}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      if(rc EQUAL 0)
        set(VELMORA_ROSIDL_PYTHON "${python}" CACHE FILEPATH
            "Python interpreter that can import Debian's rosidl generator" FORCE)
        return()
      endif()
    endif()
  endforeach()
  list(REMOVE_ITEM candidates "")
  list(JOIN candidates ", " tried)
  message(FATAL_ERROR
    "No Python interpreter can import the rosidl generator (tried: ${tried}). "
    "Install the Debian package rosidl-generator-c-cpp (it brings python3-rosidl and "
    "python3-empy 3.x), or set VELMORA_ROSIDL_PYTHON to an interpreter that imports "
    "em, rosidl_adapter and rosidl_generator_cpp.")
endfunction()

# Debian installs the runtime headers as include/<pkg>/<pkg>/..., so each
# package's outer directory must be on the include path.
function(_velmora_find_rosidl_dir var file debian_package)
  find_path(${var} ${file} PATH_SUFFIXES ${ARGN})
  if(NOT ${var})
    message(FATAL_ERROR "${file} not found: install the Debian package ${debian_package}.")
  endif()
endfunction()

_velmora_find_rosidl_python()
_velmora_find_rosidl_dir(VELMORA_ROSIDL_CPP_TEMPLATES idl__struct.hpp.em rosidl-generator-c-cpp
                         share/rosidl_generator_cpp/resource)
_velmora_find_rosidl_dir(VELMORA_ROSIDL_RUNTIME_CPP_DIR rosidl_runtime_cpp/traits.hpp
                         librosidl-runtime-c-cpp-dev rosidl_runtime_cpp)
_velmora_find_rosidl_dir(VELMORA_ROSIDL_RUNTIME_C_DIR rosidl_runtime_c/message_initialization.h
                         librosidl-runtime-c-cpp-dev rosidl_runtime_c)
_velmora_find_rosidl_dir(VELMORA_ROSIDL_TYPESUPPORT_INTERFACE_DIR rosidl_typesupport_interface/macros.h
                         librosidl-typesupport-interface-dev rosidl_typesupport_interface)
set(VELMORA_ROSIDL_INCLUDE_DIRS "${VELMORA_ROSIDL_RUNTIME_CPP_DIR}" "${VELMORA_ROSIDL_RUNTIME_C_DIR}"
                                "${VELMORA_ROSIDL_TYPESUPPORT_INTERFACE_DIR}")
file(GLOB VELMORA_ROSIDL_CPP_TEMPLATE_FILES "${VELMORA_ROSIDL_CPP_TEMPLATES}/*.em")

# The adapter prints two lines per file; its output is shown only when it fails.
set(VELMORA_ROSIDL_DRIVER "${VELMORA_INTERFACES_GEN_DIR}/generate_interfaces.py")
file(CONFIGURE OUTPUT "${VELMORA_ROSIDL_DRIVER}" @ONLY CONTENT [[
"""Adapts one package's interface files to IDL and generates its C++ headers.

usage: generate_interfaces.py <package> <source dir> <file list> <idl dir>
                              <include dir> <template dir>
"""
import io
import json
import pathlib
import sys

from rosidl_adapter.main import main as adapter_main
from rosidl_generator_cpp import generate_cpp


def adapt(package, source_dir, files, idl_dir):
    arguments = idl_dir.with_suffix('.adapter.json')
    arguments.write_text(json.dumps({
        'package_name': package,
        'non_idl_tuples': [f'{source_dir}:{f}' for f in files]}))
    idl_list = idl_dir.with_suffix('.idls')
    adapter_main(['--package-name', package, '--arguments-file', str(arguments),
                  '--output-dir', str(idl_dir), '--output-file', str(idl_list)])
    return idl_list.read_text().splitlines()


def main(package, source_dir, file_list, idl_dir, include_dir, template_dir):
    files = pathlib.Path(file_list).read_text().splitlines()
    idl_dir = pathlib.Path(idl_dir)
    idl_tuples = adapt(package, source_dir, files, idl_dir)
    arguments = idl_dir.with_suffix('.generator.json')
    # No target dependencies: the generator then rewrites only headers whose
    # text changed, so an edit recompiles only what it really affects.
    arguments.write_text(json.dumps({
        'package_name': package,
        'output_dir': include_dir,
        'template_dir': template_dir,
        'idl_tuples': idl_tuples,
        'ros_interface_dependencies': [],
        'target_dependencies': []}))
    generate_cpp(str(arguments))


if __name__ == '__main__':
    # Empy wraps sys.stdout once for all its interpreters, so stdout is
    # swapped for the whole run rather than around the adapter call.
    captured = io.StringIO()
    sys.stdout = captured
    try:
        main(*sys.argv[1:])
    except Exception as error:
        sys.stderr.write(captured.getvalue())
        sys.exit(f'{sys.argv[1]}: {type(error).__name__}: {error}')
]])

# FooBar -> foo_bar, exactly as rosidl names the header files of FooBar.
function(velmora_rosidl_snake_case out name)
  string(REGEX REPLACE "(.)([A-Z][a-z]+)" "\\1_\\2" name "${name}")
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" name "${name}")
  string(TOLOWER "${name}" name)
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(velmora_interface_package pkg source_dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(source_dir "${source_dir}" ABSOLUTE)
  file(GLOB_RECURSE files RELATIVE "${source_dir}" CONFIGURE_DEPENDS
       "${source_dir}/msg/*.msg" "${source_dir}/srv/*.srv" "${source_dir}/action/*.action")
  list(SORT files)
  if(NOT files)
    message(FATAL_ERROR "Interface package ${pkg}: no .msg, .srv or .action files in ${source_dir}")
  endif()

  set(gen "${VELMORA_INTERFACES_GEN_DIR}")
  set(headers "")
  set(sources "")
  set(interfaces "")
  foreach(file IN LISTS files)
    get_filename_component(kind "${file}" DIRECTORY)
    get_filename_component(stem "${file}" NAME_WE)
    velmora_rosidl_snake_case(snake "${stem}")
    set(base "${gen}/include/${pkg}/${kind}")
    list(APPEND headers "${base}/${snake}.hpp" "${base}/detail/${snake}__struct.hpp"
         "${base}/detail/${snake}__builder.hpp" "${base}/detail/${snake}__traits.hpp")
    list(APPEND sources "${source_dir}/${file}")
    list(APPEND interfaces "${kind}/${stem}")
  endforeach()

  # The list is rewritten only when it changes, so adding or removing a file
  # regenerates the package under every generator, not only Ninja.
  string(REPLACE ";" "\n" file_lines "${files}")
  set(file_list "${gen}/idl/${pkg}.files")
  file(CONFIGURE OUTPUT "${file_list}" CONTENT "${file_lines}\n")

  set(stamp "${gen}/idl/${pkg}.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    BYPRODUCTS ${headers}
    COMMAND "${VELMORA_ROSIDL_PYTHON}" "${VELMORA_ROSIDL_DRIVER}" ${pkg} "${source_dir}" "${file_list}"
            "${gen}/idl/${pkg}" "${gen}/include/${pkg}" "${VELMORA_ROSIDL_CPP_TEMPLATES}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${sources} "${file_list}" "${VELMORA_ROSIDL_DRIVER}" ${VELMORA_ROSIDL_CPP_TEMPLATE_FILES}
    COMMENT "Generating C++ headers of interface package ${pkg}"
    VERBATIM)
  add_custom_target(${pkg}__cpp_headers DEPENDS "${stamp}")

  add_library(${pkg} INTERFACE)
  add_dependencies(${pkg} ${pkg}__cpp_headers)
  target_include_directories(${pkg} SYSTEM INTERFACE "$<BUILD_INTERFACE:${gen}/include>"
                             ${VELMORA_ROSIDL_INCLUDE_DIRS})
  # Not SYSTEM: that would export the path unprefixed; imported ones are system anyway.
  target_include_directories(${pkg} INTERFACE "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${pkg}>")
  target_compile_features(${pkg} INTERFACE cxx_std_17)
  target_link_libraries(${pkg} INTERFACE ${ARG_DEPENDS})
  # include/<pkg>/<pkg>/...: one package's include path brings no other package's headers.
  install(TARGETS ${pkg} EXPORT velmora_behavior_treeTargets)
  install(DIRECTORY "${gen}/include/${pkg}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${pkg}")
  set_property(GLOBAL PROPERTY VELMORA_INTERFACES_${pkg} ${interfaces})
  add_library(${pkg}::${pkg} ALIAS ${pkg})
  set(${pkg}_TARGETS ${pkg}::${pkg} PARENT_SCOPE)
endfunction()

# Appends to the variables of velmora_typesupport_library the declaration and
# the definition of one type-support hook. <hook> is message, service or action.
macro(_velmora_typesupport_hook hook type)
  set(_signature "const rosidl_${hook}_type_support_t * get_${hook}_type_support_handle<${type}>()")
  string(APPEND declarations "template<>\n${_signature};\n")
  if("${hook}" STREQUAL "action")
    set(_handle "action_handle<${type}>")
  else()
    set(_handle "named_handle<rosidl_${hook}_type_support_t, ${type}>")
  endif()
  string(APPEND definitions "template<>\n${_signature}\n{\n  return velmora_typesupport::${_handle}();\n}\n\n")
endmacro()

# The generated messages are class templates over an allocator; a forward
# declaration of one must repeat its alias as the generator writes it.
macro(_velmora_forward_message name)
  string(APPEND forward "template<class ContainerAllocator>\nstruct ${name}_;\nusing ${name} = ${name}_<std::allocator<void>>;\n")
endmacro()

# velmora_typesupport_library(<target> HANDLES_DIR <dir> PACKAGES <pkgs...>)
#
# Debian ships no rosidl_typesupport_cpp generator, so the explicit
# specialisations of rosidl_typesupport_cpp::get_{message,service,action}_type_support_handle
# that ROS 2 would generate per package are generated here from the packages'
# interface files: a message per .msg, a service per .srv, and per .action the
# action, its SendGoal and GetResult services and its FeedbackMessage. A new
# interface file therefore needs no code edit. HANDLES_DIR holds
# velmora_typesupport/handles.hpp, the templates the specialisations return.
# Every listed package links the library, so linking a package brings its hooks.
#
# The header declaring them is force-included into every consumer: an explicit
# specialisation must be declared in each translation unit that uses it, and
# the client templates that use it know nothing of this project. It only
# forward-declares the types, so the cost per translation unit stays small.
function(velmora_typesupport_library target)
  cmake_parse_arguments(ARG "" "HANDLES_DIR" "PACKAGES" ${ARGN})
  set(gen "${VELMORA_INTERFACES_GEN_DIR}/typesupport")
  set(forward_blocks "")
  set(declarations "")
  set(definitions "")
  set(includes "")
  foreach(pkg IN LISTS ARG_PACKAGES)
    get_property(interfaces GLOBAL PROPERTY VELMORA_INTERFACES_${pkg})
    foreach(kind IN ITEMS msg srv action)
      set(forward "")
      foreach(interface IN LISTS interfaces)
        get_filename_component(interface_kind "${interface}" DIRECTORY)
        if(NOT interface_kind STREQUAL kind)
          continue()
        endif()
        get_filename_component(name "${interface}" NAME)
        velmora_rosidl_snake_case(snake "${name}")
        string(APPEND includes "#include \"${pkg}/${kind}/${snake}.hpp\"\n")
        set(ns "${pkg}::${kind}")
        if(kind STREQUAL "msg")
          _velmora_forward_message(${name})
          _velmora_typesupport_hook(message ${ns}::${name})
        elseif(kind STREQUAL "srv")
          string(APPEND forward "struct ${name};\n")
          _velmora_typesupport_hook(service ${ns}::${name})
        else()
          string(APPEND forward "struct ${name};\nstruct ${name}_SendGoal;\nstruct ${name}_GetResult;\n")
          _velmora_forward_message(${name}_FeedbackMessage)
          _velmora_typesupport_hook(action ${ns}::${name})
          _velmora_typesupport_hook(service ${ns}::${name}_SendGoal)
          _velmora_typesupport_hook(service ${ns}::${name}_GetResult)
          _velmora_typesupport_hook(message ${ns}::${name}_FeedbackMessage)
        endif()
      endforeach()
      if(forward)
        string(APPEND forward_blocks "namespace ${pkg}::${kind}\n{\n${forward}}  // namespace ${pkg}::${kind}\n\n")
      endif()
    endforeach()
  endforeach()

  set(header "${gen}/velmora_typesupport/type_support.hpp")
  file(CONFIGURE OUTPUT "${header}" @ONLY CONTENT [[
// Generated by CMake from the interface files (velmora_typesupport_library); do not edit.
#ifndef VELMORA_TYPESUPPORT__TYPE_SUPPORT_HPP_
#define VELMORA_TYPESUPPORT__TYPE_SUPPORT_HPP_

#include <memory>

#include <rosidl_typesupport_cpp/action_type_support.hpp>
#include <rosidl_typesupport_cpp/message_type_support.hpp>
#include <rosidl_typesupport_cpp/service_type_support.hpp>

namespace velmora_typesupport
{
// Identifier of every handle below; a lookup under any other one finds nothing.
inline constexpr char identifier[] = "velmora_typesupport_cpp";
}  // namespace velmora_typesupport

@forward_blocks@namespace rosidl_typesupport_cpp
{
@declarations@}  // namespace rosidl_typesupport_cpp

#endif  // VELMORA_TYPESUPPORT__TYPE_SUPPORT_HPP_
]])
  set(source "${gen}/type_support.cpp")
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT [[
// Generated by CMake from the interface files (velmora_typesupport_library); do not edit.
#include "velmora_typesupport/type_support.hpp"

#include "velmora_typesupport/handles.hpp"

@includes@
namespace rosidl_typesupport_cpp
{
@definitions@}  // namespace rosidl_typesupport_cpp
]])

  add_library(${target} STATIC "${source}")
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Include paths only, no link to the packages: they link this library.
  set(installed_dir "${CMAKE_INSTALL_INCLUDEDIR}/${target}")
  target_include_directories(${target} SYSTEM PUBLIC "$<BUILD_INTERFACE:${gen}>" ${VELMORA_ROSIDL_INCLUDE_DIRS})
  target_include_directories(${target} INTERFACE "$<INSTALL_INTERFACE:${installed_dir}>")
  target_include_directories(${target} SYSTEM PRIVATE "${VELMORA_INTERFACES_GEN_DIR}/include"
                                                      "${ARG_HANDLES_DIR}")
  set(installed_header "$<INSTALL_PREFIX>/${installed_dir}/velmora_typesupport/type_support.hpp")
  target_compile_options(${target} INTERFACE
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include $<BUILD_INTERFACE:${header}>$<INSTALL_INTERFACE:${installed_header}>>")
  install(TARGETS ${target} EXPORT velmora_behavior_treeTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES "${header}" DESTINATION "${installed_dir}/velmora_typesupport")
  target_compile_features(${target} PUBLIC cxx_std_17)
  foreach(pkg IN LISTS ARG_PACKAGES)
    add_dependencies(${target} ${pkg}__cpp_headers)
    target_link_libraries(${pkg} INTERFACE ${target})
  endforeach()
  if(COMMAND velmora_warnings)
    velmora_warnings(${target})
  endif()
endfunction()
