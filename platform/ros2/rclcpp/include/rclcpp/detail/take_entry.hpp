// Taking one entry out of a map that other threads share: how clients and services hand a
// pending request's promise or reply from the thread that stored it to the one that answers it.
#ifndef RCLCPP__DETAIL__TAKE_ENTRY_HPP_
#define RCLCPP__DETAIL__TAKE_ENTRY_HPP_

#include <mutex>
#include <optional>
#include <utility>

namespace rclcpp {
namespace detail {

// Removes the entry under `key` and gives it, or nothing when there is none. `mutex` is held only
// for the removal, so the caller runs callbacks and destroys the entry without it.
template <typename MapT>
std::optional<typename MapT::mapped_type> take_entry(std::mutex& mutex, MapT& entries,
                                                     const typename MapT::key_type& key) {
  std::lock_guard<std::mutex> lock(mutex);
  auto found = entries.find(key);
  if (found == entries.end()) {
    return std::nullopt;
  }
  std::optional<typename MapT::mapped_type> taken(std::move(found->second));
  entries.erase(found);
  return taken;
}

}  // namespace detail
}  // namespace rclcpp

#endif  // RCLCPP__DETAIL__TAKE_ENTRY_HPP_
