/*
 * Base for nodes with several children, kept in order as pointers in children_nodes_; halting a
 * control halts running children and resets every child.
 */
#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

ControlNode::ControlNode(const std::string& name, const NodeConfiguration& config)
    : TreeNode(name, config) {}

void ControlNode::addChild(TreeNode* child) {
  children_nodes_.push_back(child);
}

size_t ControlNode::childrenCount() const {
  return children_nodes_.size();
}

const std::vector<TreeNode*>& ControlNode::children() const {
  return children_nodes_;
}

// at() throws std::out_of_range for an index at or past childrenCount().
const TreeNode* ControlNode::child(size_t index) const {
  return children_nodes_.at(index);
}

void ControlNode::halt() {
  resetChildren();
}

void ControlNode::resetChildren() {
  haltChildren();
}

// index must be below childrenCount(). Only a RUNNING child gets halt(), but resetStatus runs for
// every child, so a finished child is cleared too.
void ControlNode::haltChild(size_t index) {
  TreeNode* child = children_nodes_[index];
  if (child->status() == NodeStatus::RUNNING) {
    child->halt();
  }
  child->resetStatus();
}

void ControlNode::haltChildren() {
  for (size_t index = 0; index < children_nodes_.size(); ++index) {
    haltChild(index);
  }
}

// Halts children from index first on and leaves the earlier ones untouched.
void ControlNode::haltChildren(size_t first) {
  for (size_t index = first; index < children_nodes_.size(); ++index) {
    haltChild(index);
  }
}

}  // namespace BT
