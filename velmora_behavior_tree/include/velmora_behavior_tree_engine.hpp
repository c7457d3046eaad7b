// The navigator's entry into the behaviour-tree layer: loads the node plugins, builds
// trees, attaches a Groot monitor and ticks a tree on a fixed 20 ms grid.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/behavior_tree.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/loggers/bt_zmq_publisher.h"

// Task state reported by the navigator's per-cycle callback. Only TASK_SUSPEND and
// TASK_FAILED end the run loop; the engine treats every other state alike.
enum TaskState : int {
  TASK_IDLE = 0,
  TASK_SUSPEND = 1,
  TASK_RUNNING = 2,
  TASK_PAUSED = 3,
  TASK_RESUMED = 4,
  TASK_SUCCEEDED = 5,
  TASK_FAILED = 6,
};

namespace behavior_tree {

// Result code of BehaviorTreeEngine::run.
enum BtStatus : int {
  COMPLETED = 0,
  RUN_FAILED = 1,
  CANCELED = 2,
};

// "IDLE", "RUNNING", "SUCCESS", "FAILURE", or "UNKNOWN" for any other value.
std::string nodeStatusToString(BT::NodeStatus status);

namespace detail {

// One step of the run loop's clock: how long to sleep after a cycle that started its
// slot at `reference`, and the reference of the next cycle. Kept apart from the loop
// so the grid rules can be checked without waiting on a real clock.
struct CycleStep {
  std::chrono::steady_clock::duration sleep;
  std::chrono::steady_clock::time_point next_reference;
};

CycleStep planNextCycle(std::chrono::steady_clock::time_point reference,
                        std::chrono::steady_clock::time_point now,
                        std::chrono::steady_clock::duration period);

}  // namespace detail

class BehaviorTreeEngine {
 public:
  // Cycle period of run(), whatever loop duration the caller asks for.
  static constexpr std::chrono::milliseconds kCyclePeriod{20};

  // Loads every plugin ("plugin_x" opens libplugin_x.so) in the given order; a plugin
  // that cannot be loaded or registered leaves the constructor with its exception.
  explicit BehaviorTreeEngine(const std::vector<std::string>& plugin_names);
  virtual ~BehaviorTreeEngine();

  BehaviorTreeEngine(const BehaviorTreeEngine&) = delete;
  BehaviorTreeEngine& operator=(const BehaviorTreeEngine&) = delete;

  BT::Tree createTreeFromText(const std::string& xml_string, BT::Blackboard::Ptr blackboard);
  // A relative `file_path` is read from the working directory, a bare file name too.
  BT::Tree createTreeFromFile(const std::string& file_path, BT::Blackboard::Ptr blackboard);

  // Attaches a Groot publisher to `tree`. The publisher held before is replaced only once
  // the new one is built; when building throws, the old one stays attached. Only one
  // publisher lives in a process, so while one is held a new one cannot be built: reset
  // first. Arguments the publisher cannot work with (equal ports, a rate of 0, a port that
  // cannot be bound) are refused before it is built, with the publisher's own texts.
  void addGrootMonitoring(BT::Tree* tree, uint16_t publisher_port, uint16_t server_port,
                          uint16_t max_msg_per_second = 25);
  // Detaches the Groot publisher, if any. Call it before destroying the monitored tree.
  void resetGrootMonitor();

  // Halts the root, then every node of the tree, root first. Null root: nothing.
  void haltAllActions(BT::TreeNode* root_node);

  // Ticks `tree` every 20 ms on the calling thread until it finishes or the caller stops,
  // cancels, suspends or fails the task. Exceptions from the callbacks and from ticks
  // leave run() unchanged. `loop_duration` is accepted for the caller's convenience and
  // ignored.
  BtStatus run(BT::Tree* tree, std::function<TaskState(bool&)> cycle_callback,
               std::function<bool()> cancel_check, std::shared_ptr<std::atomic<bool>> stop_flag,
               std::shared_ptr<std::atomic<bool>> pause_flag,
               std::chrono::milliseconds loop_duration = kCyclePeriod);

 private:
  BT::BehaviorTreeFactory node_factory_;
  std::unique_ptr<BT::PublisherZMQ> zmq_publisher_;
};

}  // namespace behavior_tree
