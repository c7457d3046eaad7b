/*
 * Two decorators, SubTree and SubTreePlus, wrap the root of an expanded subtree. Both tick it
 * through one shared helper and pass its status straight through.
 */
#include "behaviortree_cpp_v3/decorators/subtree_node.h"

#include <functional>

namespace BT {
namespace {

// Both kinds of subtree: RUNNING from the first tick, the subtree reset
// once it finishes.
NodeStatus tickSubtreeRoot(DecoratorNode& subtree, const std::function<void()>& mark_running) {
  if (subtree.status() == NodeStatus::IDLE) {
    mark_running();
  }
  const NodeStatus child_status = subtree.child()->executeTick();
  if (StatusCompleted(child_status)) {
    // Resetting a finished subtree leaves it IDLE for its next run; executeTick then stores the
    // returned status on this node.
    subtree.resetChild();
  }
  return child_status;
}

}  // namespace

SubtreeNode::SubtreeNode(const std::string& name) : DecoratorNode(name, {}) {
  setRegistrationID("SubTree");
}

NodeStatus SubtreeNode::tick() {
  return tickSubtreeRoot(*this, [this] { setStatus(NodeStatus::RUNNING); });
}

SubtreePlusNode::SubtreePlusNode(const std::string& name) : DecoratorNode(name, {}) {
  setRegistrationID("SubTreePlus");
}

NodeStatus SubtreePlusNode::tick() {
  return tickSubtreeRoot(*this, [this] { setStatus(NodeStatus::RUNNING); });
}

}  // namespace BT
