#pragma once

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// A sequence that re-checks every child from the first one at each tick.
// - Child RUNNING: every other child halted and reset, RUNNING.
// - Child FAILURE: every child reset, FAILURE.
// - Every child SUCCESS (or no children): every child reset, SUCCESS.
class ReactiveSequence : public ControlNode {
 public:
  explicit ReactiveSequence(const std::string& name) : ControlNode(name, {}) {
    setRegistrationID("ReactiveSequence");
  }

  // Makes it a LogicError when a different child runs than before.
  static void EnableException(bool enable);

  void halt() override;

 private:
  NodeStatus tick() override;

  int running_child_ = -1;
  static bool throw_if_multiple_running;
};

}  // namespace BT
