# ZeroMQ, looked up once for the whole build: the bundled Groot publisher and the tests that
# talk to a Groot monitor as its client all use it through one target. Included by the
# top-level CMakeLists.txt, so that the target and variables reach every folder.
#   velmora::zmq        libzmq (pkg-config) and the folder of its C++ binding zmq.hpp
#   VELMORA_ZMQ_FOUND   ON when both were found
#   VELMORA_ZMQ_MISSING what was not found, for messages
# zmq.hpp is looked for itself, since where it comes from differs: libzmq3-dev carries it on
# Ubuntu 22.04 and Debian 11, cppzmq-dev on Debian 12 and Ubuntu 24.04.
#
#   velmora_zmq_or_leave_out(<what> <result var>)
#     for optional parts (tests): <result var> is ON when ZeroMQ is there; otherwise OFF and a
#     configure message says that <what> is left out and why
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_LIBZMQ QUIET IMPORTED_TARGET libzmq)
find_path(VELMORA_ZMQ_HPP_DIR zmq.hpp HINTS ${VELMORA_LIBZMQ_INCLUDE_DIRS}
          DOC "Folder holding zmq.hpp, ZeroMQ's C++ binding")

set(VELMORA_ZMQ_MISSING "")
if(NOT VELMORA_LIBZMQ_FOUND)
  list(APPEND VELMORA_ZMQ_MISSING "libzmq (pkg-config module libzmq)")
endif()
if(NOT VELMORA_ZMQ_HPP_DIR)
  list(APPEND VELMORA_ZMQ_MISSING "zmq.hpp")
endif()
list(JOIN VELMORA_ZMQ_MISSING " and " VELMORA_ZMQ_MISSING)

if(VELMORA_ZMQ_MISSING STREQUAL "")
  set(VELMORA_ZMQ_FOUND ON)
  add_library(velmora::zmq INTERFACE IMPORTED)
  target_link_libraries(velmora::zmq INTERFACE PkgConfig::VELMORA_LIBZMQ)
  target_include_directories(velmora::zmq SYSTEM INTERFACE "${VELMORA_ZMQ_HPP_DIR}")
  message(STATUS "velmora: ZeroMQ: libzmq ${VELMORA_LIBZMQ_VERSION}, zmq.hpp in ${VELMORA_ZMQ_HPP_DIR}")
else()
  set(VELMORA_ZMQ_FOUND OFF)
  message(STATUS "velmora: ZeroMQ: not found (${VELMORA_ZMQ_MISSING})")
endif()

function(velmora_zmq_or_leave_out what result)
  if(VELMORA_ZMQ_FOUND)
    set(${result} ON PARENT_SCOPE)
  else()
    message(STATUS "velmora: ${what} left out: ${VELMORA_ZMQ_MISSING} not found")
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()
