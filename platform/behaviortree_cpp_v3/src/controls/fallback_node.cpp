/*
 * Ticks children in order until one does not fail, resuming at a RUNNING child on the next tick.
 * With no children it returns FAILURE.
 */
#include "behaviortree_cpp_v3/controls/fallback_node.h"

#include "child_ticking.h"

namespace BT {

FallbackNode::FallbackNode(const std::string& name) : ControlNode(name, {}) {
  setRegistrationID("Fallback");
}

void FallbackNode::halt() {
  current_child_idx_ = 0;
  ControlNode::halt();
}

NodeStatus FallbackNode::tick() {
  setStatus(NodeStatus::RUNNING);
  const NodeStatus result =
      child_ticking::tickInOrder(children_nodes_, current_child_idx_, NodeStatus::FAILURE);
  // Once the node finishes, its children are halted and the index rewound, so the next run starts
  // at the first child.
  if (result != NodeStatus::RUNNING) {
    haltChildren();
    current_child_idx_ = 0;
  }
  return result;
}

}  // namespace BT
