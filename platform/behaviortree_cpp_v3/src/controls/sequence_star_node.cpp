/*
 * A sequence that keeps its place after a FAILURE, unlike SequenceNode, so children that already
 * succeeded are not ticked again.
 */
#include "behaviortree_cpp_v3/controls/sequence_star_node.h"

#include "child_ticking.h"

namespace BT {

SequenceStarNode::SequenceStarNode(const std::string& name) : ControlNode(name, {}) {
  setRegistrationID("SequenceStar");
}

void SequenceStarNode::halt() {
  current_child_idx_ = 0;
  ControlNode::halt();
}

NodeStatus SequenceStarNode::tick() {
  setStatus(NodeStatus::RUNNING);
  const NodeStatus result =
      child_ticking::tickInOrder(children_nodes_, current_child_idx_, NodeStatus::SUCCESS);
  // Example: with children A, B and C, A succeeds and B fails. The index stays 1, B and C are
  // halted, and the next tick starts at B. A RUNNING result halts nothing.
  if (result == NodeStatus::FAILURE) {
    // The index stays: the next tick retries the failed child.
    for (size_t index = current_child_idx_; index < children_nodes_.size(); ++index) {
      haltChild(index);
    }
  } else if (result == NodeStatus::SUCCESS) {
    haltChildren();
    current_child_idx_ = 0;
  }
  return result;
}

}  // namespace BT
