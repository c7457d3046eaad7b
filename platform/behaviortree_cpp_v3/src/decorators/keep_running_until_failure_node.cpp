/*
 * Decorator that ticks its child in an endless loop. Each child success resets the child and
 * reports RUNNING, and only a child failure ends the loop, resetting the child and returning
 * FAILURE.
 */
#include "behaviortree_cpp_v3/decorators/keep_running_until_failure_node.h"

namespace BT {

KeepRunningUntilFailureNode::KeepRunningUntilFailureNode(const std::string& name)
    : DecoratorNode(name, {}) {
  setRegistrationID("KeepRunningUntilFailure");
}

NodeStatus KeepRunningUntilFailureNode::tick() {
  setStatus(NodeStatus::RUNNING);
  switch (child_node_->executeTick()) {
    case NodeStatus::FAILURE:
      resetChild();
      return NodeStatus::FAILURE;
    case NodeStatus::SUCCESS:
      resetChild();
      return NodeStatus::RUNNING;
    case NodeStatus::RUNNING:
      return NodeStatus::RUNNING;
    case NodeStatus::IDLE:
      break;
  }
  return status();
}

}  // namespace BT
