/*
 * Decorator that fails a child running longer than msec_ milliseconds. The first tick of a run
 * starts a TimerQueue timer. If the timer fires while the child still runs, its callback on the
 * queue's thread halts the child, sets child_halted_ and wakes the tree, and the next tick returns
 * FAILURE. timeout_mutex_ keeps that halt from overlapping a tick of the child.
 */
#include "behaviortree_cpp_v3/decorators/timeout_node.h"

namespace BT {

TimeoutNode::TimeoutNode(const std::string& name, unsigned milliseconds)
    : DecoratorNode(name, {}), msec_(milliseconds), read_parameter_from_ports_(false) {
  setRegistrationID("Timeout");
}

TimeoutNode::TimeoutNode(const std::string& name, const NodeConfiguration& config)
    : DecoratorNode(name, config), read_parameter_from_ports_(true) {}

TimeoutNode::~TimeoutNode() {
  timer_.cancelAll();
}

void TimeoutNode::startTimer() {
  timer_started_ = true;
  child_halted_ = false;
  setStatus(NodeStatus::RUNNING);
  // Zero disables the timeout: no timer is added and the child may run for ever.
  if (msec_ == 0) {
    return;
  }
  timer_id_ = timer_.add(std::chrono::milliseconds(msec_), [this](bool aborted) {
    std::lock_guard<std::mutex> lock(timeout_mutex_);
    if (!aborted && child()->status() == NodeStatus::RUNNING) {
      child_halted_ = true;
      haltChild();
      emitStateChanged();
    }
  });
}

NodeStatus TimeoutNode::tick() {
  if (read_parameter_from_ports_ && !getInput("msec", msec_)) {
    throw RuntimeError("Missing parameter [msec] in TimeoutNode");
  }
  if (!timer_started_) {
    startTimer();
  }
  std::lock_guard<std::mutex> lock(timeout_mutex_);
  if (child_halted_) {
    timer_started_ = false;
    return NodeStatus::FAILURE;
  }
  const NodeStatus child_status = child()->executeTick();
  if (child_status != NodeStatus::RUNNING) {
    timer_started_ = false;
    timer_.cancel(timer_id_);
  }
  return child_status;
}

void TimeoutNode::halt() {
  timer_started_ = false;
  timer_.cancelAll();
  DecoratorNode::halt();
}

}  // namespace BT
