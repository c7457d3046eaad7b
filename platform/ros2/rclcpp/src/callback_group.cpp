/*
 * Keeps a group's entities as weak references behind one mutex, along with a weak link to the
 * waker of whichever executor holds the group.
 */
#include "rclcpp/callback_group.hpp"

namespace rclcpp {

CallbackGroup::CallbackGroup(CallbackGroupType group_type,
                             bool automatically_add_to_executor_with_node)
    : type_(group_type), automatically_add_(automatically_add_to_executor_with_node) {}

void CallbackGroup::add_entity(const std::shared_ptr<detail::Entity>& entity) {
  std::lock_guard<std::mutex> lock(mutex_);
  entities_.push_back(entity);
}

// Returns strong references to the entities still alive and drops the expired ones in the same
// pass. For example, with three entities of which one was destroyed, it returns two and entities_
// keeps two.
std::vector<std::shared_ptr<detail::Entity>> CallbackGroup::collect_entities() {
  std::vector<std::shared_ptr<detail::Entity>> live;
  std::vector<std::weak_ptr<detail::Entity>> kept;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& weak : entities_) {
    if (auto entity = weak.lock()) {
      live.push_back(std::move(entity));
      kept.push_back(weak);
    }
  }
  entities_.swap(kept);
  return live;
}

void CallbackGroup::set_waker(const std::shared_ptr<detail::Waker>& waker) {
  std::lock_guard<std::mutex> lock(mutex_);
  waker_ = waker;
}

std::shared_ptr<detail::Waker> CallbackGroup::waker() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns null once the executor that owns the waker has let it go.
  return waker_.lock();
}

}  // namespace rclcpp
