/*
 * Ticks the first child as a condition on every tick, then the second child on SUCCESS or the
 * third on FAILURE. Exactly three children are required.
 */
#include "behaviortree_cpp_v3/controls/while_do_else_node.h"

#include <stdexcept>

namespace BT {

WhileDoElseNode::WhileDoElseNode(const std::string& name) : ControlNode(name, {}) {
  setRegistrationID("WhileDoElse");
}

void WhileDoElseNode::halt() {
  ControlNode::halt();
}

NodeStatus WhileDoElseNode::tick() {
  if (children_nodes_.size() != 3) {
    throw std::logic_error("WhileDoElse must have 3 children");
  }
  setStatus(NodeStatus::RUNNING);

  const NodeStatus condition_status = children_nodes_[0]->executeTick();
  if (condition_status == NodeStatus::RUNNING) {
    return condition_status;
  }
  NodeStatus branch_status = NodeStatus::IDLE;
  // Halting the branch not taken stops it if the condition changed while that branch was running.
  if (condition_status == NodeStatus::SUCCESS) {
    haltChild(2);
    branch_status = children_nodes_[1]->executeTick();
  } else if (condition_status == NodeStatus::FAILURE) {
    haltChild(1);
    branch_status = children_nodes_[2]->executeTick();
  }
  // A finished branch halts all children, the condition included.
  if (branch_status != NodeStatus::RUNNING) {
    haltChildren();
  }
  return branch_status;
}

}  // namespace BT
