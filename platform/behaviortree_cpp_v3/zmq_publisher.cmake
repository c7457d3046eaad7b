# Groot monitor (PublisherZMQ): added to the behaviortree_cpp_v3 target by the
# library's CMakeLists.txt after it defines the target.
# ZeroMQ comes from the system's cmake/VelmoraZmq.cmake (target velmora::zmq).
find_package(FlatBuffers CONFIG REQUIRED)
if(NOT VELMORA_ZMQ_FOUND)
  message(FATAL_ERROR "The bundled BehaviorTree.CPP's Groot publisher needs ZeroMQ: "
    "${VELMORA_ZMQ_MISSING} not found (Debian and Ubuntu: libzmq3-dev, and cppzmq-dev where "
    "the release has it)")
endif()

# The wire schema is compiled at build time; its reader is public so that
# monitor clients (and the tests) decode the tree description with it.
set(BTCPP_GROOT_SCHEMA "${CMAKE_CURRENT_LIST_DIR}/src/loggers/BT_logger.fbs")
set(BTCPP_GROOT_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")
set(BTCPP_GROOT_HEADER
    "${BTCPP_GROOT_GENERATED_DIR}/behaviortree_cpp_v3/flatbuffers/BT_logger_generated.h")
add_custom_command(
  OUTPUT "${BTCPP_GROOT_HEADER}"
  COMMAND flatbuffers::flatc --cpp --scoped-enums
          -o "${BTCPP_GROOT_GENERATED_DIR}/behaviortree_cpp_v3/flatbuffers" "${BTCPP_GROOT_SCHEMA}"
  DEPENDS "${BTCPP_GROOT_SCHEMA}"
  COMMENT "Generating the Groot flatbuffers reader"
  VERBATIM)
add_custom_target(behaviortree_cpp_v3_groot_schema DEPENDS "${BTCPP_GROOT_HEADER}")

target_sources(behaviortree_cpp_v3 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/src/loggers/bt_zmq_publisher.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/src/loggers/groot_serialization.cpp")
add_dependencies(behaviortree_cpp_v3 behaviortree_cpp_v3_groot_schema)
target_include_directories(behaviortree_cpp_v3 SYSTEM PUBLIC
  "$<BUILD_INTERFACE:${BTCPP_GROOT_GENERATED_DIR}>")
target_link_libraries(behaviortree_cpp_v3 PRIVATE velmora::zmq)
install(FILES "${BTCPP_GROOT_HEADER}"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/behaviortree_cpp_v3/flatbuffers")
