/*
 * Provides the in-process graph, where entities advertise under names and queue events for
 * executors. Each entity holds a queue ordered by a global sequence number, with an optional
 * per-rank bound, and on each post wakes its callback group's Waker, or its node's Waker if the
 * group has none. A Waker counts changes in a generation number, so a waiter that reads the
 * generation before checking its condition cannot miss a notify that lands in between. The Graph
 * singleton maps names to entities by raw pointer and weak reference; an entity withdraws itself
 * in its destructor.
 */
#include "rclcpp/detail/in_process_graph.hpp"

#include <algorithm>
#include <atomic>

#include "rclcpp/callback_group.hpp"
#include "rclcpp/node_interfaces/node_base_interface.hpp"

namespace rclcpp {
namespace detail {
namespace {
// Starts at 1, so sequence 0 never names an event and newest_event_sequence() returns 0 before any
// post.
std::atomic<uint64_t> g_next_event_sequence{1};
}  // namespace

uint64_t newest_event_sequence() {
  // The counter holds the next sequence to hand out, so minus one is the last one issued. A caller
  // can pass it to take_event_up_to to take only events posted so far.
  return g_next_event_sequence.load() - 1;
}

uint64_t Waker::generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

void Waker::notify() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
  }
  // The generation is raised under the lock, and the notify happens after the lock is released.
  condition_.notify_all();
}

void Waker::wait_for_change(uint64_t seen, std::chrono::nanoseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto changed = [&]() { return generation_ != seen; };
  // A negative timeout waits with no limit. Either way the predicate absorbs spurious wakeups, and
  // the call returns once the generation differs from seen or the timeout passes.
  if (timeout < std::chrono::nanoseconds::zero()) {
    condition_.wait(lock, changed);
  } else {
    condition_.wait_for(lock, timeout, changed);
  }
}

Entity::~Entity() {
  // Withdraws by raw pointer, because the weak reference in the graph is already expired while
  // this destructor runs.
  Graph::instance().withdraw(this);
}

void Entity::attach(const std::shared_ptr<CallbackGroup>& group,
                    const std::shared_ptr<node_interfaces::NodeBaseInterface>& node) {
  std::lock_guard<std::mutex> lock(mutex_);
  group_ = group;
  node_ = node;
}

void Entity::post(Event event, EventClass event_class) {
  Event dropped;  // destroyed outside the lock: it may own what its destructor locks
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A depth of 0 leaves the queue unbounded. Otherwise, with depth 2 and two events of this rank
    // already queued, the oldest of that rank is dropped before the new one is added, and events
    // of other ranks are untouched.
    if (event_class.depth > 0) {
      const auto same_rank = [&](const Queued& queued) { return queued.rank == event_class.rank; };
      if (static_cast<size_t>(std::count_if(events_.begin(), events_.end(), same_rank)) >=
          event_class.depth) {
        auto oldest = std::find_if(events_.begin(), events_.end(), same_rank);
        dropped = std::move(oldest->event);
        events_.erase(oldest);
      }
    }
    // The sequence is drawn under this entity's lock, so each entity's queue stays in ascending
    // sequence order, which has_event_up_to and take_event_up_to rely on.
    events_.push_back({g_next_event_sequence.fetch_add(1), event_class.rank, std::move(event)});
  }
  // Called after the lock is released, because wake_owner takes mutex_ itself.
  wake_owner();
}

void Entity::wake_owner() const {
  std::shared_ptr<CallbackGroup> group;
  std::shared_ptr<node_interfaces::NodeBaseInterface> node;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    group = group_.lock();
    node = node_.lock();
  }
  // Both references are weak, so a destroyed group or node simply means no wakeup.
  std::shared_ptr<Waker> waker = group ? group->waker() : nullptr;
  // A group nobody owns yet may be picked up by the executor its node was added to.
  if (!waker && node) {
    waker = node->waker();
  }
  if (waker) {
    waker->notify();
  }
}

bool Entity::has_event_up_to(uint64_t newest) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Queued in sequence order, so the front is the oldest.
  return !events_.empty() && events_.front().sequence <= newest;
}

Entity::Event Entity::take_event_up_to(uint64_t newest) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto chosen = events_.end();
  // Scans only the prefix posted at or before newest and picks the lowest rank. Because of the
  // strict comparison, ties go to the oldest event. For example, with ranks 2, 1, 1 in the prefix,
  // the first rank-1 event is taken.
  for (auto it = events_.begin(); it != events_.end() && it->sequence <= newest; ++it) {
    if (chosen == events_.end() || it->rank < chosen->rank) {
      chosen = it;
    }
  }
  if (chosen == events_.end()) {
    return nullptr;
  }
  Event event = std::move(chosen->event);
  events_.erase(chosen);
  return event;
}

void Entity::discard_events() {
  std::deque<Queued> dropped;
  // The lock is declared after dropped, so it is released first, and the events are destroyed
  // outside the lock.
  std::lock_guard<std::mutex> lock(mutex_);
  dropped.swap(events_);
}

Graph& Graph::instance() {
  // Never destroyed: entities withdraw from it in their destructors, also during exit.
  static Graph* graph = new Graph();
  return *graph;
}

void Graph::advertise(const std::string& name, const std::shared_ptr<Entity>& entity) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The raw pointer is the key that withdraw matches, and the weak pointer is what advertised()
    // hands out. One entity may be advertised under several names.
    entries_.emplace(name, Entry{entity.get(), entity});
  }
  notify_change();
}

void Graph::withdraw(const Entity* entity) {
  bool removed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Erases every entry of this entity, whatever its name, and notifies only if something was
    // actually removed.
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.key == entity) {
        it = entries_.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
  }
  if (removed) {
    notify_change();
  }
}

bool Graph::wait_until(const std::function<bool()>& ready,
                       const std::function<bool()>& keep_waiting,
                       std::chrono::nanoseconds timeout) {
  if (ready()) {
    return true;
  }
  // A zero timeout means a single check with no waiting.
  if (timeout == std::chrono::nanoseconds::zero()) {
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto slice_limit = std::chrono::nanoseconds(std::chrono::milliseconds(100));
  while (keep_waiting()) {
    // The generation is read before checking ready, so a change between the check and the wait
    // ends the wait at once instead of being lost.
    const auto seen = generation();
    if (ready()) {
      return true;
    }
    // Waits in slices of at most 100 ms, so keep_waiting is re-checked even without a change. A
    // negative timeout keeps slicing until keep_waiting turns false.
    auto slice = slice_limit;
    if (timeout > std::chrono::nanoseconds::zero()) {
      const auto remaining = deadline - std::chrono::steady_clock::now();
      if (remaining <= std::chrono::nanoseconds::zero()) {
        return false;
      }
      slice = std::min<std::chrono::nanoseconds>(slice_limit, remaining);
    }
    wait_for_change(seen, slice);
  }
  return false;
}

std::vector<std::shared_ptr<Entity>> Graph::advertised(const std::string& name) const {
  std::vector<std::shared_ptr<Entity>> live;
  std::lock_guard<std::mutex> lock(mutex_);
  auto range = entries_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    // Entities whose last owner is gone, but which have not withdrawn yet, are skipped.
    if (auto entity = it->second.entity.lock()) {
      live.push_back(std::move(entity));
    }
  }
  return live;
}

}  // namespace detail
}  // namespace rclcpp
