/*
 * Ticks the first child as a condition, then the second child on SUCCESS or the optional third on
 * FAILURE; child_idx_ remembers the chosen branch across RUNNING ticks.
 */
#include "behaviortree_cpp_v3/controls/if_then_else_node.h"

#include <stdexcept>

namespace BT {

IfThenElseNode::IfThenElseNode(const std::string& name) : ControlNode(name, {}) {
  setRegistrationID("IfThenElse");
}

void IfThenElseNode::halt() {
  child_idx_ = 0;
  ControlNode::halt();
}

NodeStatus IfThenElseNode::tick() {
  const size_t children_count = children_nodes_.size();
  if (children_count != 2 && children_count != 3) {
    throw std::logic_error("IfThenElseNode must have either 2 or 3 children");
  }
  setStatus(NodeStatus::RUNNING);

  // While a branch is running, child_idx_ is 1 or 2, and the condition is not ticked again.
  if (child_idx_ == 0) {
    const NodeStatus condition_status = children_nodes_[0]->executeTick();
    if (condition_status == NodeStatus::RUNNING) {
      return condition_status;
    }
    if (condition_status == NodeStatus::SUCCESS) {
      child_idx_ = 1;
    } else if (condition_status == NodeStatus::FAILURE) {
      // With two children, a failing condition becomes the result and child_idx_ stays 0.
      if (children_count != 3) {
        return condition_status;
      }
      child_idx_ = 2;
    }
  }
  // Reached only when the condition returned something other than SUCCESS, FAILURE or RUNNING.
  if (child_idx_ == 0) {
    throw std::logic_error("Something unexpected happened in IfThenElseNode");
  }
  const NodeStatus branch_status = children_nodes_[child_idx_]->executeTick();
  if (branch_status != NodeStatus::RUNNING) {
    haltChildren();
    child_idx_ = 0;
  }
  return branch_status;
}

}  // namespace BT
