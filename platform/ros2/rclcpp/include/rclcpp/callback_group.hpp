#ifndef RCLCPP__CALLBACK_GROUP_HPP_
#define RCLCPP__CALLBACK_GROUP_HPP_

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp/macros.hpp"

namespace rclcpp {

enum class CallbackGroupType { MutuallyExclusive, Reentrant };

// A set of clients and servers that one executor at a time runs. The group keeps its members
// weakly: an entity lives as long as its owner keeps the shared pointer.
class CallbackGroup {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS(CallbackGroup)

  explicit CallbackGroup(CallbackGroupType group_type,
                         bool automatically_add_to_executor_with_node = true);
  CallbackGroup(const CallbackGroup&) = delete;
  CallbackGroup& operator=(const CallbackGroup&) = delete;

  const CallbackGroupType& type() const { return type_; }
  bool automatically_add_to_executor_with_node() const { return automatically_add_; }
  std::atomic_bool& get_associated_with_executor_atomic() { return associated_with_executor_; }
  bool can_be_taken_from() const { return true; }

  // Registration of a client or server created in this group.
  void add_entity(const std::shared_ptr<detail::Entity>& entity);
  // The live members, dropping the ones that are gone.
  std::vector<std::shared_ptr<detail::Entity>> collect_entities();

  // The executor that owns the group wakes through this; null while no executor owns it.
  void set_waker(const std::shared_ptr<detail::Waker>& waker);
  std::shared_ptr<detail::Waker> waker() const;

 private:
  const CallbackGroupType type_;
  const bool automatically_add_;
  std::atomic_bool associated_with_executor_{false};
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<detail::Entity>> entities_;
  std::weak_ptr<detail::Waker> waker_;
};

}  // namespace rclcpp

#endif  // RCLCPP__CALLBACK_GROUP_HPP_
