#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace BT {

// Lets a sleeping tree loop wake early when a node reports that its state
// changed (possibly from another thread).
class WakeUpSignal {
 public:
  // True when woken by a signal, false on time-out; consumes the signal.
  bool waitFor(std::chrono::system_clock::duration timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool woken = condition_.wait_for(lock, timeout, [this] { return ready_; });
    ready_ = false;
    return woken;
  }

  void emitSignal() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_ = true;
    }
    condition_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool ready_ = false;
};

}  // namespace BT
