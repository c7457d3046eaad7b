/*
 * Holds the two child-ticking loops that sequence and fallback controls share: a resumable
 * in-order pass and a reactive pass that restarts from the first child on each tick. Both treat an
 * IDLE child result as a logic error.
 */
#include "child_ticking.h"

namespace BT::child_ticking {
namespace {

[[noreturn]] void throwIdleChild() {
  throw LogicError("A child node must never return IDLE");
}

void haltAllBut(ControlNode& control, size_t running) {
  for (size_t other = 0; other < control.childrenCount(); ++other) {
    if (other != running) {
      control.haltChild(other);
    }
  }
}

}  // namespace

// index is the caller's field, so a child returning RUNNING leaves index on that child and the
// next tick resumes there. Example: with three children and the second RUNNING, index is 1 and the
// next tick skips child 0. An empty list returns go_on.
NodeStatus tickInOrder(const std::vector<TreeNode*>& children, size_t& index, NodeStatus go_on) {
  for (; index < children.size(); ++index) {
    const NodeStatus child_status = children[index]->executeTick();
    if (child_status == NodeStatus::IDLE) {
      throwIdleChild();
    }
    if (child_status != go_on) {
      return child_status;
    }
  }
  return go_on;
}

NodeStatus tickReactively(ControlNode& control, NodeStatus go_on, int& running_child,
                          const char* multiple_running_error) {
  const std::vector<TreeNode*>& children = control.children();
  // Every tick restarts at child 0, so earlier children are checked again before a running one
  // continues.
  for (size_t index = 0; index < children.size(); ++index) {
    const NodeStatus child_status = children[index]->executeTick();
    if (child_status == NodeStatus::IDLE) {
      throwIdleChild();
    }
    if (child_status == NodeStatus::RUNNING) {
      // Halting every other child leaves at most one child running.
      haltAllBut(control, index);
      const int running = static_cast<int>(index);
      if (running_child == -1) {
        running_child = running;
      } else if (multiple_running_error != nullptr && running_child != running) {
        throw LogicError(multiple_running_error);
      }
      return NodeStatus::RUNNING;
    }
    if (child_status != go_on) {
      control.resetChildren();
      running_child = -1;
      return child_status;
    }
  }
  control.resetChildren();
  running_child = -1;
  return go_on;
}

}  // namespace BT::child_ticking
