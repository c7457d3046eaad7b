// The in-process graph that stands in for the middleware.
//
// Servers (services, action servers) and action clients advertise themselves here under their
// fully qualified names; clients look them up at the moment they send. A message is never sent
// anywhere directly: the sender posts an event (a closure) into the receiving entity's queue,
// and the executor that owns the entity's callback group runs it on its own thread. Every event
// gets a process-wide sequence number, so an executor can tell which events were already there
// when it took its snapshot of ready work.
#ifndef RCLCPP__DETAIL__IN_PROCESS_GRAPH_HPP_
#define RCLCPP__DETAIL__IN_PROCESS_GRAPH_HPP_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rclcpp {
class CallbackGroup;
namespace node_interfaces {
class NodeBaseInterface;
}  // namespace node_interfaces

namespace detail {

// Sequence number of the newest event posted so far, anywhere in the process.
uint64_t newest_event_sequence();

// Wakes an executor that blocks waiting for work. Waiters remember the generation they saw
// before looking for work, so a notification between the look and the wait is never lost.
class Waker {
 public:
  uint64_t generation() const;
  void notify();
  // Returns when the generation differs from seen or the timeout (negative: none) passed.
  void wait_for_change(uint64_t seen, std::chrono::nanoseconds timeout);

 private:
  mutable std::mutex mutex_;
  std::condition_variable condition_;
  uint64_t generation_ = 0;
};

// Which kind of rclcpp entity an Entity stands for. Within one snapshot of ready work an
// executor runs services first, then service clients, then waitables (action servers and
// action clients), as rclcpp does.
enum class EntityKind { Service = 0, Client = 1, Waitable = 2 };

// How an event is taken relative to the entity's other queued events.
// - rank: when several events are ready, the lowest rank is taken first, the oldest within a
//   rank (an rclcpp action entity takes its events by a fixed priority, one per execution).
// - depth: at most this many events of the rank stay queued, the oldest dropped first, like a
//   "keep last" reader; 0 keeps all.
struct EventClass {
  int rank = 0;
  size_t depth = 0;
};

// Something whose callbacks an executor runs: a service or action client or server. It belongs
// to one callback group of one node and receives events from any thread.
class Entity : public std::enable_shared_from_this<Entity> {
 public:
  using Event = std::function<void()>;

  explicit Entity(EntityKind kind) : kind_(kind) {}
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;
  virtual ~Entity();

  EntityKind kind() const { return kind_; }

  void attach(const std::shared_ptr<CallbackGroup>& group,
              const std::shared_ptr<node_interfaces::NodeBaseInterface>& node);

  // Queues an event and wakes the executor that owns the entity's group (or its node).
  void post(Event event, EventClass event_class = EventClass());

  // Whether an event with a sequence number up to `newest` is queued.
  bool has_event_up_to(uint64_t newest) const;
  // Removes and returns the first such event by rank, then age (empty if none).
  Event take_event_up_to(uint64_t newest);
  // Drops every queued event (used when the entity's owner goes away).
  void discard_events();

 private:
  struct Queued {
    uint64_t sequence;
    int rank;
    Event event;
  };

  void wake_owner() const;

  const EntityKind kind_;
  mutable std::mutex mutex_;
  std::deque<Queued> events_;
  std::weak_ptr<CallbackGroup> group_;
  std::weak_ptr<node_interfaces::NodeBaseInterface> node_;
};

// Process-wide directory of advertised entities, keyed by fully qualified name.
class Graph {
 public:
  static Graph& instance();

  void advertise(const std::string& name, const std::shared_ptr<Entity>& entity);
  // Called from the entity's destructor; the entity is gone from lookups at once.
  void withdraw(const Entity* entity);

  // First live entity of type T advertised under name, or null.
  template <typename T>
  std::shared_ptr<T> find(const std::string& name) const {
    for (auto& entity : advertised(name)) {
      if (auto typed = std::dynamic_pointer_cast<T>(entity)) {
        return typed;
      }
    }
    return nullptr;
  }

  // Every live entity of type T advertised under name.
  template <typename T>
  std::vector<std::shared_ptr<T>> find_all(const std::string& name) const {
    std::vector<std::shared_ptr<T>> found;
    for (auto& entity : advertised(name)) {
      if (auto typed = std::dynamic_pointer_cast<T>(entity)) {
        found.push_back(std::move(typed));
      }
    }
    return found;
  }

  // Waits until ready() holds (true) or keep_waiting() stops holding or the timeout (negative:
  // none) passes (false). Re-checks after every graph change and at least every 100 ms.
  bool wait_until(const std::function<bool()>& ready, const std::function<bool()>& keep_waiting,
                  std::chrono::nanoseconds timeout);

  // Graph changes (advertise, withdraw, context shutdown) bump the generation.
  uint64_t generation() const { return changes_.generation(); }
  void notify_change() { changes_.notify(); }
  void wait_for_change(uint64_t seen, std::chrono::nanoseconds timeout) {
    changes_.wait_for_change(seen, timeout);
  }

 private:
  Graph() = default;
  std::vector<std::shared_ptr<Entity>> advertised(const std::string& name) const;

  struct Entry {
    const Entity* key;
    std::weak_ptr<Entity> entity;
  };
  mutable std::mutex mutex_;
  std::multimap<std::string, Entry> entries_;
  Waker changes_;
};

}  // namespace detail
}  // namespace rclcpp

#endif  // RCLCPP__DETAIL__IN_PROCESS_GRAPH_HPP_
