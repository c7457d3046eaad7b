/*
 * Base for nodes with a single child, plus SimpleDecoratorNode, which ticks the child and hands
 * its status to a functor. Halting a decorator halts its child if running and then resets it.
 */
#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

DecoratorNode::DecoratorNode(const std::string& name, const NodeConfiguration& config)
    : TreeNode(name, config) {}

void DecoratorNode::setChild(TreeNode* child) {
  // A decorator takes one child only; a second call throws.
  if (child_node_ != nullptr) {
    throw BehaviorTreeException("Decorator [", name(), "] has already a child assigned");
  }
  child_node_ = child;
}

const TreeNode* DecoratorNode::child() const {
  return child_node_;
}

TreeNode* DecoratorNode::child() {
  return child_node_;
}

void DecoratorNode::halt() {
  resetChild();
}

void DecoratorNode::haltChild() {
  resetChild();
}

void DecoratorNode::resetChild() {
  // Returns early with no child, so halting a childless decorator does nothing.
  if (child_node_ == nullptr) {
    return;
  }
  if (child_node_->status() == NodeStatus::RUNNING) {
    child_node_->halt();
  }
  child_node_->resetStatus();
}

// After this node's own tick, a completed child is reset, so it starts fresh on the decorator's
// next tick.
NodeStatus DecoratorNode::executeTick() {
  const NodeStatus result = TreeNode::executeTick();
  if (child_node_ != nullptr && StatusCompleted(child_node_->status())) {
    child_node_->resetStatus();
  }
  return result;
}

SimpleDecoratorNode::SimpleDecoratorNode(const std::string& name, TickFunctor tick_functor,
                                         const NodeConfiguration& config)
    : DecoratorNode(name, config), tick_functor_(std::move(tick_functor)) {}

// Requires a child. The child's status and this node go to the functor, and the functor's result
// is returned.
NodeStatus SimpleDecoratorNode::tick() {
  return tick_functor_(child()->executeTick(), *this);
}

}  // namespace BT
