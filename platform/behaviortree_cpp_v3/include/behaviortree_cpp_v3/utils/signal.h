#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace BT {

// Synchronous notification to subscribers; a subscription lasts as long as
// the handle returned by `subscribe` lives.
template <typename... CallableArgs>
class Signal {
 public:
  using CallableFunction = std::function<void(CallableArgs...)>;
  using Subscriber = std::shared_ptr<CallableFunction>;

  void notify(CallableArgs... args) {
    // Recursive: a subscriber may cause another notification of this signal.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool has_expired = false;
    for (const auto& weak_subscriber : subscribers_) {
      if (auto subscriber = weak_subscriber.lock()) {
        (*subscriber)(args...);
      } else {
        has_expired = true;
      }
    }
    if (has_expired) {
      subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                        [](const auto& weak) { return weak.expired(); }),
                         subscribers_.end());
    }
  }

  Subscriber subscribe(CallableFunction function) {
    Subscriber subscriber = std::make_shared<CallableFunction>(std::move(function));
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    subscribers_.emplace_back(subscriber);
    return subscriber;
  }

 private:
  std::recursive_mutex mutex_;
  std::vector<std::weak_ptr<CallableFunction>> subscribers_;
};

}  // namespace BT
