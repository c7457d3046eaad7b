#pragma once

#include <mutex>

#include "behaviortree_cpp_v3/decorator_node.h"
#include "behaviortree_cpp_v3/utils/timer_queue.h"

namespace BT {

// Gives the child `msec` milliseconds, counted from the first tick.
// - Child finishes in time: its result.
// - Time up while the child runs: the timer halts the child and wakes the
//   tree; the next tick gives FAILURE.
// - halt(): timer cancelled, child reset.
class TimeoutNode : public DecoratorNode {
 public:
  TimeoutNode(const std::string& name, unsigned milliseconds);
  TimeoutNode(const std::string& name, const NodeConfiguration& config);
  ~TimeoutNode() override;

  static PortsList providedPorts() {
    return {InputPort<unsigned>("msec",
                                "After a certain amount of time, "
                                "halt() the child if it is still running.")};
  }

  void halt() override;

 private:
  NodeStatus tick() override;
  void startTimer();

  unsigned msec_ = 0;
  bool read_parameter_from_ports_;
  bool timer_started_ = false;
  bool child_halted_ = false;
  uint64_t timer_id_ = 0;
  std::mutex timeout_mutex_;
  TimerQueue timer_;  // last: its thread stops before the members it uses go
};

}  // namespace BT
