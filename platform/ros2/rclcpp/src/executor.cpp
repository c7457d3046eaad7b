/*
 * Runs the callbacks of entities reached through the callback groups this executor owns, whether
 * the groups were added directly or claimed from added nodes. Each wait takes a snapshot: the
 * newest global event sequence, plus the entities with an event up to it, ordered by kind. Events
 * from the snapshot then run one per step. A shared waker, handed to every owned group and node
 * and notified on shutdown, add, remove and cancel, wakes a waiting spin. The atomic spinning_
 * flag allows one spin at a time.
 */
#include "rclcpp/executor.hpp"

#include <algorithm>
#include <stdexcept>

#include "rclcpp/detail/rcl_error.hpp"
#include "rclcpp/executors/single_threaded_executor.hpp"
#include "rclcpp/node.hpp"

namespace rclcpp {
namespace {

// Clears the spinning flag however the spin ends, exceptions from callbacks included.
class SpinningFlag {
 public:
  explicit SpinningFlag(std::atomic_bool& flag) : flag_(flag) {}
  ~SpinningFlag() { flag_.store(false); }
  SpinningFlag(const SpinningFlag&) = delete;
  SpinningFlag& operator=(const SpinningFlag&) = delete;

 private:
  std::atomic_bool& flag_;
};

// Clears the waker and the association flag, so the group can be added to another executor.
void release(const rclcpp::CallbackGroup::SharedPtr& group) {
  group->set_waker(nullptr);
  group->get_associated_with_executor_atomic().store(false);
}

}  // namespace

Executor::Executor(const rclcpp::ExecutorOptions& options)
    : context_(detail::require_valid_context(options.context)),
      waker_(std::make_shared<detail::Waker>()) {
  // The shutdown callback holds only a weak reference, so the callback stored in the context does
  // not keep the waker alive; the destructor removes the callback.
  std::weak_ptr<detail::Waker> weak_waker = waker_;
  shutdown_callback_ = context_->add_on_shutdown_callback([weak_waker]() {
    if (auto waker = weak_waker.lock()) {
      waker->notify();
    }
  });
}

Executor::~Executor() {
  // Releases the groups and nodes first, so they can be added to another executor once this one is
  // gone.
  release_all();
  context_->remove_on_shutdown_callback(shutdown_callback_);
}

void Executor::release_all() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& owned : groups_) {
    if (auto group = owned.group.lock()) {
      release(group);
    }
  }
  for (const auto& weak_node : nodes_) {
    if (auto node = weak_node.lock()) {
      node->set_waker(nullptr);
      node->get_associated_with_executor_atomic().store(false);
    }
  }
  groups_.clear();
  nodes_.clear();
}

void Executor::add_callback_group(rclcpp::CallbackGroup::SharedPtr group_ptr,
                                  rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node_ptr,
                                  bool notify) {
  std::lock_guard<std::mutex> lock(mutex_);
  // exchange sets the flag and returns its old value in one step, so a group owned elsewhere
  // throws without changing either executor.
  if (group_ptr->get_associated_with_executor_atomic().exchange(true)) {
    throw std::runtime_error("Callback group has already been added to an executor.");
  }
  // Marked as not taken with a node, so remove_node leaves it in place even if the group belongs
  // to that node.
  groups_.push_back({group_ptr, node_ptr, false});
  group_ptr->set_waker(waker_);
  if (notify) {
    waker_->notify();
  }
}

void Executor::remove_callback_group(rclcpp::CallbackGroup::SharedPtr group_ptr, bool notify) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = std::find_if(groups_.begin(), groups_.end(), [&](const OwnedGroup& owned) {
    return owned.group.lock() == group_ptr;
  });
  if (found == groups_.end()) {
    // Groups claimed through a node are in groups_ as well, so they can also be removed here.
    throw std::runtime_error("Callback group needs to be associated with executor.");
  }
  groups_.erase(found);
  release(group_ptr);
  if (notify) {
    waker_->notify();
  }
}

void Executor::add_node(rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node_ptr,
                        bool notify) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (node_ptr->get_associated_with_executor_atomic().exchange(true)) {
    throw std::runtime_error(std::string("Node '") + node_ptr->get_fully_qualified_name() +
                             "' has already been added to an executor.");
  }
  nodes_.push_back(node_ptr);
  node_ptr->set_waker(waker_);
  // Claims the groups the node already has right away; groups it creates later are claimed at the
  // next collect_entities.
  claim_new_node_groups();
  if (notify) {
    waker_->notify();
  }
}

void Executor::add_node(std::shared_ptr<rclcpp::Node> node_ptr, bool notify) {
  add_node(node_ptr->get_node_base_interface(), notify);
}

void Executor::remove_node(rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node_ptr,
                           bool notify) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = std::find_if(nodes_.begin(), nodes_.end(),
                            [&](const auto& weak) { return weak.lock() == node_ptr; });
  if (found == nodes_.end()) {
    throw std::runtime_error("Node needs to be associated with an executor.");
  }
  nodes_.erase(found);
  // Drops only the groups that were claimed through this node; groups added directly stay owned.
  groups_.erase(std::remove_if(groups_.begin(), groups_.end(),
                               [&](const OwnedGroup& owned) {
                                 if (!owned.taken_with_node || owned.node.lock() != node_ptr) {
                                   return false;
                                 }
                                 if (auto group = owned.group.lock()) {
                                   release(group);
                                 }
                                 return true;
                               }),
                groups_.end());
  node_ptr->set_waker(nullptr);
  node_ptr->get_associated_with_executor_atomic().store(false);
  if (notify) {
    waker_->notify();
  }
}

void Executor::remove_node(std::shared_ptr<rclcpp::Node> node_ptr, bool notify) {
  remove_node(node_ptr->get_node_base_interface(), notify);
}

// Groups that a node creates after it was added are taken lazily, like rclcpp does at each wait.
void Executor::claim_new_node_groups() {
  // Takes only groups flagged to be added with their node and not yet owned by any executor. The
  // caller must hold mutex_, as both callers do.
  for (const auto& weak_node : nodes_) {
    auto node = weak_node.lock();
    if (!node) {
      continue;
    }
    node->for_each_callback_group([&](const rclcpp::CallbackGroup::SharedPtr& group) {
      if (group->automatically_add_to_executor_with_node() &&
          !group->get_associated_with_executor_atomic().exchange(true)) {
        groups_.push_back({group, node, true});
        group->set_waker(waker_);
      }
    });
  }
}

std::vector<std::shared_ptr<detail::Entity>> Executor::collect_entities() {
  std::vector<std::shared_ptr<detail::Entity>> entities;
  std::lock_guard<std::mutex> lock(mutex_);
  claim_new_node_groups();
  // Forgets groups whose objects have been destroyed.
  groups_.erase(std::remove_if(groups_.begin(), groups_.end(),
                               [](const OwnedGroup& owned) { return owned.group.expired(); }),
                groups_.end());
  for (const auto& owned : groups_) {
    if (auto group = owned.group.lock()) {
      // The group's own collect_entities also prunes its destroyed entities.
      auto members = group->collect_entities();
      entities.insert(entities.end(), members.begin(), members.end());
    }
  }
  return entities;
}

Executor::Snapshot Executor::take_snapshot() {
  Snapshot snapshot;
  // The sequence is read before the entities are collected, so events arriving during collection
  // are left for the next snapshot.
  snapshot.newest = detail::newest_event_sequence();
  auto entities = collect_entities();
  // stable_sort orders the entities by kind value and keeps group order within each kind.
  std::stable_sort(entities.begin(), entities.end(),
                   [](const auto& a, const auto& b) { return a->kind() < b->kind(); });
  for (const auto& entity : entities) {
    if (entity->has_event_up_to(snapshot.newest)) {
      snapshot.ready.push_back(entity);
    }
  }
  return snapshot;
}

bool Executor::run_next_of(Snapshot& snapshot) {
  while (!snapshot.done()) {
    // The snapshot holds weak references: destroyed entities, and entities whose event is already
    // gone, are skipped in favour of the next one.
    auto entity = snapshot.ready[snapshot.next++].lock();
    if (!entity) {
      continue;
    }
    // Events that came after the snapshot wait for the next one, as a wait set would have it.
    if (auto event = entity->take_event_up_to(snapshot.newest)) {
      event();
      return true;
    }
  }
  return false;
}

void Executor::start_spinning(const char* caller) {
  // A second spin while one is running throws and leaves the first one untouched; caller only
  // names it in the message.
  if (spinning_.exchange(true)) {
    throw std::runtime_error(std::string(caller) + "() called while already spinning");
  }
}

bool Executor::keep_spinning() const {
  return spinning_.load() && context_->is_valid();
}

void Executor::run_one_event(std::chrono::nanoseconds timeout) {
  // Leftovers from the previous snapshot run first, one per call, before a new snapshot is taken.
  if (run_next_of(left_over_)) {
    return;
  }
  // The generation is read before the snapshot, so a notify that lands between the two makes the
  // wait return at once.
  const auto generation = waker_->generation();
  left_over_ = take_snapshot();
  // Shutdown and cancel change their flags before they notify, so checking after reading the
  // generation cannot miss them.
  if (left_over_.done() && timeout != std::chrono::nanoseconds::zero() && keep_spinning()) {
    waker_->wait_for_change(generation, timeout);
    left_over_ = take_snapshot();
  }
  run_next_of(left_over_);
}

void Executor::spin_some(std::chrono::nanoseconds max_duration) {
  spin_some_impl(max_duration, false);
}

void Executor::spin_all(std::chrono::nanoseconds max_duration) {
  if (max_duration < std::chrono::nanoseconds::zero()) {
    throw std::invalid_argument("max_duration must be greater than or equal to 0");
  }
  spin_some_impl(max_duration, true);
}

void Executor::spin_some_impl(std::chrono::nanoseconds max_duration, bool exhaustive) {
  start_spinning("spin_some");  // rclcpp reports spin_all under the same name
  SpinningFlag flag(spinning_);
  // An invalid context returns without running anything.
  if (!context_->is_valid()) {
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto time_left = [&]() {
    // A max_duration of zero means there is no time limit.
    return max_duration == std::chrono::nanoseconds::zero() ||
           std::chrono::steady_clock::now() - start < max_duration;
  };
  // Dropping the leftovers loses no events, because an event is taken only when it runs, so they
  // reappear in the next snapshot.
  left_over_ = Snapshot();
  bool ran_any = false;
  auto snapshot = take_snapshot();
  while (keep_spinning() && time_left()) {
    if (run_next_of(snapshot)) {
      ran_any = true;
      continue;
    }
    // A fresh snapshot only after one that ran something: one that found nothing ends it.
    if (!exhaustive || !ran_any) {
      return;
    }
    ran_any = false;
    snapshot = take_snapshot();
  }
}

void Executor::spin_once(std::chrono::nanoseconds timeout) {
  start_spinning("spin_once");
  SpinningFlag flag(spinning_);
  run_one_event(timeout);
}

FutureReturnCode Executor::spin_until_ready(const std::function<bool()>& is_ready,
                                            std::chrono::nanoseconds timeout) {
  start_spinning("spin_until_future_complete");
  SpinningFlag flag(spinning_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A negative timeout skips the deadline checks. Otherwise each step waits at most the time
  // remaining: with 100 ms and 30 ms used, the next step gets 70 ms.
  auto remaining = timeout;
  while (keep_spinning()) {
    run_one_event(remaining);
    if (is_ready()) {
      return FutureReturnCode::SUCCESS;
    }
    if (timeout < std::chrono::nanoseconds::zero()) {
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return FutureReturnCode::TIMEOUT;
    }
    remaining = deadline - now;
  }
  // Reached when cancel or shutdown stops the loop before the predicate holds.
  return FutureReturnCode::INTERRUPTED;
}

void Executor::cancel() {
  // The flag is cleared before the notify, so a spin that wakes sees it already false.
  spinning_.store(false);
  waker_->notify();
}

namespace executors {

SingleThreadedExecutor::SingleThreadedExecutor(const rclcpp::ExecutorOptions& options)
    : rclcpp::Executor(options) {}

void SingleThreadedExecutor::spin() {
  start_spinning("spin");
  SpinningFlag flag(spinning_);
  while (keep_spinning()) {
    // The negative timeout is not zero, so each step waits for an event or a notify when the
    // snapshot is empty.
    run_one_event(std::chrono::nanoseconds(-1));
  }
}

}  // namespace executors

std::string to_string(const FutureReturnCode& future_return_code) {
  switch (future_return_code) {
    case FutureReturnCode::SUCCESS:
      return "SUCCESS (0)";
    case FutureReturnCode::INTERRUPTED:
      return "INTERRUPTED (1)";
    case FutureReturnCode::TIMEOUT:
      return "TIMEOUT (2)";
  }
  // Values outside the enum fall through to here: 7 gives "unknown code (7)".
  return "unknown code (" + std::to_string(static_cast<int>(future_return_code)) + ")";
}

std::ostream& operator<<(std::ostream& os, const FutureReturnCode& future_return_code) {
  return os << to_string(future_return_code);
}

}  // namespace rclcpp
