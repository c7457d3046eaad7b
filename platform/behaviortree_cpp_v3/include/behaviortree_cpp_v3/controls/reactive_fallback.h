#pragma once

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// A fallback that re-tries every child from the first one at each tick.
// - Child RUNNING: every other child halted and reset, RUNNING.
// - Child SUCCESS: every child reset, SUCCESS.
// - Every child FAILURE (or no children): every child reset, FAILURE.
class ReactiveFallback : public ControlNode {
 public:
  explicit ReactiveFallback(const std::string& name) : ControlNode(name, {}) {
    setRegistrationID("ReactiveFallback");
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
