#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace BT {

// One worker thread that runs handlers when their time comes. A handler gets
// `aborted` = true when it was cancelled instead; it always runs exactly once,
// on the worker thread, so a caller may cancel while holding its own locks.
class TimerQueue {
 public:
  using Handler = std::function<void(bool aborted)>;

  TimerQueue();
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  uint64_t add(std::chrono::milliseconds delay, Handler handler);
  // Number of timers cancelled (0 when `id` already fired).
  size_t cancel(uint64_t id);
  size_t cancelAll();

 private:
  struct Timer {
    uint64_t id;
    std::chrono::steady_clock::time_point deadline;
    Handler handler;
    bool aborted;
  };

  void run();
  size_t abortWhere(const std::function<bool(const Timer&)>& matches);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Timer> timers_;
  uint64_t next_id_ = 1;
  bool finish_ = false;
  std::thread worker_;
};

}  // namespace BT
