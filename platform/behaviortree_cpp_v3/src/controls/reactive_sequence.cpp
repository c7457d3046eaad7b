/*
 * A sequence that ticks its children again from the first on every tick, through the shared
 * reactive loop with SUCCESS as the status that lets it go on.
 */
#include "behaviortree_cpp_v3/controls/reactive_sequence.h"

#include "child_ticking.h"

namespace BT {

// Shared by every ReactiveSequence and off by default; tick reads it each time, so EnableException
// takes effect on the next tick.
bool ReactiveSequence::throw_if_multiple_running = false;

void ReactiveSequence::EnableException(bool enable) {
  throw_if_multiple_running = enable;
}

void ReactiveSequence::halt() {
  running_child_ = -1;
  ControlNode::halt();
}

NodeStatus ReactiveSequence::tick() {
  return child_ticking::tickReactively(
      *this, NodeStatus::SUCCESS, running_child_,
      throw_if_multiple_running
          ? "[ReactiveSequence]: only a single child can return RUNNING.\n"
            "This throw can be disabled with ReactiveSequence::EnableException(false)"
          : nullptr);
}

}  // namespace BT
