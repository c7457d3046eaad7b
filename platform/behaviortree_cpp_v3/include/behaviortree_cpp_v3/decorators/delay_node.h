#pragma once

#include <mutex>

#include "behaviortree_cpp_v3/decorator_node.h"
#include "behaviortree_cpp_v3/utils/timer_queue.h"

namespace BT {

// Waits `delay_msec` milliseconds (RUNNING meanwhile; the timer wakes the
// tree), then ticks the child and gives its result.
// - halt(): timer cancelled, child reset.
class DelayNode : public DecoratorNode {
 public:
  DelayNode(const std::string& name, unsigned milliseconds);
  DelayNode(const std::string& name, const NodeConfiguration& config);
  ~DelayNode() override;

  static PortsList providedPorts() {
    return {InputPort<unsigned>("delay_msec", "Tick the child after a few milliseconds")};
  }

  void halt() override;

 private:
  NodeStatus tick() override;

  unsigned msec_ = 0;
  bool read_parameter_from_ports_;
  bool delay_started_ = false;
  bool delay_complete_ = false;
  bool delay_aborted_ = false;
  uint64_t timer_id_ = 0;
  std::mutex delay_mutex_;
  TimerQueue timer_;  // last: its thread stops before the members it uses go
};

}  // namespace BT
