/*
 * Turns any completed child result into SUCCESS and resets the child; any other status is returned
 * unchanged.
 */
#include "behaviortree_cpp_v3/decorators/force_success_node.h"

namespace BT {

ForceSuccessNode::ForceSuccessNode(const std::string& name) : DecoratorNode(name, {}) {
  setRegistrationID("ForceSuccess");
}

NodeStatus ForceSuccessNode::tick() {
  setStatus(NodeStatus::RUNNING);
  const NodeStatus child_status = child_node_->executeTick();
  if (StatusCompleted(child_status)) {
    resetChild();
    return NodeStatus::SUCCESS;
  }
  return child_status;
}

}  // namespace BT
