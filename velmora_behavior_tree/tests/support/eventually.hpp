// Waiting for what another node does, without assuming that a middleware delivers at once:
// discovery and delivery between processes take milliseconds, more on a loaded machine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace velmora::testing {

// Polls `condition` until it holds or `timeout` passes; returns its last value.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Gives messages already sent to a client time to reach it before the test spins the client
// once. Only for what the receiving side cannot be asked about: a spin would consume it.
inline void awaitDelivery() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}  // namespace velmora::testing
