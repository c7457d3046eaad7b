// A stand-in for a library that logs (the engine or a plugin). It is built
// twice, with hidden visibility, under two entry names.

#include "logger.hpp"

extern "C" __attribute__((visibility("default"))) const void* VELMORA_PROBE_ENTRY(
    const char* message) {
  LOG_INFO("{}", message);
  return &velmora::Logger::Instance();
}
