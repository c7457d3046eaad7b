/*
 * Turns any completed child result into FAILURE and resets the child; any other status is returned
 * unchanged.
 */
#include "behaviortree_cpp_v3/decorators/force_failure_node.h"

namespace BT {

ForceFailureNode::ForceFailureNode(const std::string& name) : DecoratorNode(name, {}) {
  setRegistrationID("ForceFailure");
}

NodeStatus ForceFailureNode::tick() {
  setStatus(NodeStatus::RUNNING);
  const NodeStatus child_status = child_node_->executeTick();
  if (StatusCompleted(child_status)) {
    resetChild();
    return NodeStatus::FAILURE;
  }
  return child_status;
}

}  // namespace BT
