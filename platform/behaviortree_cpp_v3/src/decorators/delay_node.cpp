/*
 * Waits for a timer before ticking its child. The first tick arms the timer, and the node returns
 * RUNNING until the timer callback marks the delay complete; from then on, each tick ticks the
 * child. delay_mutex_ guards the flags shared with that callback.
 */
#include "behaviortree_cpp_v3/decorators/delay_node.h"

namespace BT {

DelayNode::DelayNode(const std::string& name, unsigned milliseconds)
    : DecoratorNode(name, {}), msec_(milliseconds), read_parameter_from_ports_(false) {
  setRegistrationID("Delay");
}

DelayNode::DelayNode(const std::string& name, const NodeConfiguration& config)
    : DecoratorNode(name, config), read_parameter_from_ports_(true) {}

// Cancels pending timers, since their callback captures this.
DelayNode::~DelayNode() {
  timer_.cancelAll();
}

NodeStatus DelayNode::tick() {
  // With the configuration constructor, the delay is read from the port on every tick but only
  // used when the timer is armed.
  if (read_parameter_from_ports_ && !getInput("delay_msec", msec_)) {
    throw RuntimeError("Missing parameter [delay_msec] in DelayNode");
  }
  if (!delay_started_) {
    {
      std::lock_guard<std::mutex> lock(delay_mutex_);
      delay_complete_ = false;
      delay_aborted_ = false;
    }
    delay_started_ = true;
    setStatus(NodeStatus::RUNNING);
    // The callback marks the delay complete only when not aborted, and only then emits a state
    // change.
    timer_id_ = timer_.add(std::chrono::milliseconds(msec_), [this](bool aborted) {
      std::lock_guard<std::mutex> lock(delay_mutex_);
      delay_complete_ = !aborted;
      if (!aborted) {
        emitStateChanged();
      }
    });
  }

  std::unique_lock<std::mutex> lock(delay_mutex_);
  if (delay_aborted_) {
    delay_aborted_ = false;
    delay_started_ = false;
    return NodeStatus::FAILURE;
  }
  if (!delay_complete_) {
    return NodeStatus::RUNNING;
  }
  lock.unlock();
  const NodeStatus child_status = child()->executeTick();
  if (child_status != NodeStatus::RUNNING) {
    // The next run waits again.
    delay_started_ = false;
    resetChild();
  }
  return child_status;
}

void DelayNode::halt() {
  // Clearing delay_started_ makes the next tick arm a new timer.
  delay_started_ = false;
  timer_.cancelAll();
  DecoratorNode::halt();
}

}  // namespace BT
