/*
 * One worker thread runs timed handlers. add queues a handler with a deadline and returns its id,
 * and cancel and cancelAll mark timers aborted. The worker calls each due or aborted handler once,
 * passing whether it was aborted. mutex_ guards the timer list and finish_, and wake_ rouses the
 * worker on every change.
 */
#include "behaviortree_cpp_v3/utils/timer_queue.h"

#include <algorithm>

namespace BT {

TimerQueue::TimerQueue() : worker_([this] { run(); }) {}

TimerQueue::~TimerQueue() {
  // Aborting first makes the worker call every pending handler with true before it sees finish_
  // and returns.
  cancelAll();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finish_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

uint64_t TimerQueue::add(std::chrono::milliseconds delay, Handler handler) {
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = next_id_++;
    timers_.push_back({id, std::chrono::steady_clock::now() + delay, std::move(handler), false});
  }
  wake_.notify_all();
  return id;
}

size_t TimerQueue::cancel(uint64_t id) {
  return abortWhere([id](const Timer& timer) { return timer.id == id; });
}

size_t TimerQueue::cancelAll() {
  return abortWhere([](const Timer&) { return true; });
}

size_t TimerQueue::abortWhere(const std::function<bool(const Timer&)>& matches) {
  size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Timer& timer : timers_) {
      if (!timer.aborted && matches(timer)) {
        timer.aborted = true;
        ++count;
      }
    }
  }
  if (count > 0) {
    wake_.notify_all();
  }
  return count;
}

void TimerQueue::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    const auto now = std::chrono::steady_clock::now();
    // Pending timers stay in front; due and aborted ones move to the back, in no set order.
    auto due = std::partition(timers_.begin(), timers_.end(), [now](const Timer& timer) {
      return !timer.aborted && timer.deadline > now;
    });
    if (due != timers_.end()) {
      std::vector<Timer> ready(std::make_move_iterator(due),
                               std::make_move_iterator(timers_.end()));
      timers_.erase(due, timers_.end());
      // Handlers run without the lock, so they may add or cancel timers without deadlocking.
      lock.unlock();
      for (Timer& timer : ready) {
        timer.handler(timer.aborted);
      }
      lock.lock();
      continue;
    }
    // finish_ is checked only once nothing is due, so no handler is dropped at shutdown.
    if (finish_) {
      return;
    }
    if (timers_.empty()) {
      wake_.wait(lock);
    } else {
      // A copy: the wait releases the lock, and a timer added meanwhile may move the storage
      // that the waiting condition variable would otherwise read the deadline from.
      const auto earliest =
          std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.deadline < b.deadline;
          })->deadline;
      wake_.wait_until(lock, earliest);
    }
  }
}

}  // namespace BT
