# Instrumentation of every library of a fuzzing build: libFuzzer's coverage hooks plus
# AddressSanitizer and UndefinedBehaviorSanitizer. Included before any target is declared;
# the fuzz executables themselves add -fsanitize=fuzzer (tests/fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELMORA_BUILD_FUZZERS needs clang (CC=clang CXX=clang++): libFuzzer is part of it")
endif()
if(VELMORA_SANITIZE)
  message(FATAL_ERROR "VELMORA_BUILD_FUZZERS brings its own sanitizers; leave VELMORA_SANITIZE off")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
