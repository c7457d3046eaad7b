/*
 * A fallback that ticks its children again from the first on every tick, through the shared
 * reactive loop with FAILURE as the status that lets it go on.
 */
#include "behaviortree_cpp_v3/controls/reactive_fallback.h"

#include "child_ticking.h"

namespace BT {

// Shared by every ReactiveFallback and off by default; tick reads it each time, so EnableException
// takes effect on the next tick.
bool ReactiveFallback::throw_if_multiple_running = false;

void ReactiveFallback::EnableException(bool enable) {
  throw_if_multiple_running = enable;
}

void ReactiveFallback::halt() {
  running_child_ = -1;
  ControlNode::halt();
}

NodeStatus ReactiveFallback::tick() {
  return child_ticking::tickReactively(
      *this, NodeStatus::FAILURE, running_child_,
      throw_if_multiple_running
          ? "[ReactiveFallback]: only a single child can return RUNNING.\n"
            "This throw can be disabled with ReactiveFallback::EnableException(false)"
          : nullptr);
}

}  // namespace BT
