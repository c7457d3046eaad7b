/*
 * Ticks children in order while they succeed, resuming at a RUNNING child on the next tick. With
 * no children it returns SUCCESS.
 */
#include "behaviortree_cpp_v3/controls/sequence_node.h"

#include "child_ticking.h"

namespace BT {

SequenceNode::SequenceNode(const std::string& name) : ControlNode(name, {}) {
  setRegistrationID("Sequence");
}

void SequenceNode::halt() {
  current_child_idx_ = 0;
  ControlNode::halt();
}

NodeStatus SequenceNode::tick() {
  setStatus(NodeStatus::RUNNING);
  const NodeStatus result =
      child_ticking::tickInOrder(children_nodes_, current_child_idx_, NodeStatus::SUCCESS);
  // A FAILURE, or SUCCESS from every child, halts all children and rewinds the index.
  if (result != NodeStatus::RUNNING) {
    haltChildren();
    current_child_idx_ = 0;
  }
  return result;
}

}  // namespace BT
