#ifndef RCLCPP__EXECUTOR_HPP_
#define RCLCPP__EXECUTOR_HPP_

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "rclcpp/callback_group.hpp"
#include "rclcpp/context.hpp"
#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp/executor_options.hpp"
#include "rclcpp/future_return_code.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node_interfaces/node_base_interface.hpp"

namespace rclcpp {

class Node;

// Runs the callbacks of the callback groups it owns, on the thread that calls a spin function.
// - Owns groups added directly and, through add_node, the node's automatically added groups
//   that no other executor owns (also groups the node creates later).
// - Waiting blocks without using the CPU and ends on new work, cancel() or context shutdown.
// - Work is found by a wait that takes a snapshot of the entities that have an event ready;
//   each entity of a snapshot runs at most once: a service or service client takes one
//   request or response, an action server or client one event by its priority (an action
//   client: feedback, status, goal response, result response, cancel response).
// - spin_some: one snapshot, no further wait; work that arrives meanwhile waits for the next
//   call. spin_all: takes snapshots until one finds nothing ready. spin_once (and each pass of
//   spin_until_future_complete) runs one entity: one left from the previous snapshot, else
//   one from a new one.
class Executor {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS_NOT_COPYABLE(Executor)

  explicit Executor(const rclcpp::ExecutorOptions& options = rclcpp::ExecutorOptions());
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;
  virtual ~Executor();

  virtual void spin() = 0;

  virtual void add_callback_group(rclcpp::CallbackGroup::SharedPtr group_ptr,
                                  rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node_ptr,
                                  bool notify = true);
  virtual void remove_callback_group(rclcpp::CallbackGroup::SharedPtr group_ptr,
                                     bool notify = true);

  virtual void add_node(rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node_ptr,
                        bool notify = true);
  virtual void add_node(std::shared_ptr<rclcpp::Node> node_ptr, bool notify = true);
  virtual void remove_node(rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node_ptr,
                           bool notify = true);
  virtual void remove_node(std::shared_ptr<rclcpp::Node> node_ptr, bool notify = true);

  // max_duration 0: no time bound.
  virtual void spin_some(std::chrono::nanoseconds max_duration = std::chrono::nanoseconds(0));
  // Throws std::invalid_argument for a negative max_duration; 0: no time bound.
  virtual void spin_all(std::chrono::nanoseconds max_duration);
  virtual void spin_once(std::chrono::nanoseconds timeout = std::chrono::nanoseconds(-1));

  template <typename FutureT, typename TimeRepT = int64_t, typename TimeT = std::milli>
  FutureReturnCode spin_until_future_complete(
      const FutureT& future,
      std::chrono::duration<TimeRepT, TimeT> timeout = std::chrono::duration<TimeRepT, TimeT>(-1)) {
    if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      return FutureReturnCode::SUCCESS;
    }
    return spin_until_ready(
        [&future]() {
          return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

  void cancel();
  bool is_spinning() const { return spinning_.load(); }

 protected:
  std::atomic_bool spinning_{false};

  // Takes the spinning flag or throws "<caller>() called while already spinning".
  void start_spinning(const char* caller);
  bool keep_spinning() const;
  // Runs at most one entity once, waiting up to timeout (negative: forever) for work.
  void run_one_event(std::chrono::nanoseconds timeout);

 private:
  struct OwnedGroup {
    rclcpp::CallbackGroup::WeakPtr group;
    rclcpp::node_interfaces::NodeBaseInterface::WeakPtr node;
    bool taken_with_node;  // released again by remove_node
  };
  // The entities that had an event ready when the snapshot was taken, in the order they run,
  // and the newest event sequence number the snapshot covers.
  struct Snapshot {
    uint64_t newest = 0;
    std::vector<std::weak_ptr<detail::Entity>> ready;
    size_t next = 0;

    bool done() const { return next >= ready.size(); }
  };

  FutureReturnCode spin_until_ready(const std::function<bool()>& is_ready,
                                    std::chrono::nanoseconds timeout);
  void spin_some_impl(std::chrono::nanoseconds max_duration, bool exhaustive);
  void claim_new_node_groups();
  std::vector<std::shared_ptr<detail::Entity>> collect_entities();
  Snapshot take_snapshot();
  // Runs the next entity of the snapshot that still has an event it covers; false if none.
  bool run_next_of(Snapshot& snapshot);
  void release_all();

  rclcpp::Context::SharedPtr context_;
  std::shared_ptr<detail::Waker> waker_;
  rclcpp::OnShutdownCallbackHandle shutdown_callback_;
  mutable std::mutex mutex_;
  std::vector<OwnedGroup> groups_;
  std::vector<rclcpp::node_interfaces::NodeBaseInterface::WeakPtr> nodes_;
  // What spin_once left of its last snapshot; used only by the spinning thread.
  Snapshot left_over_;
};

}  // namespace rclcpp

#endif  // RCLCPP__EXECUTOR_HPP_
