/*
 * Swaps the child's SUCCESS and FAILURE and resets the finished child; RUNNING passes through.
 */
#include "behaviortree_cpp_v3/decorators/inverter_node.h"

namespace BT {

InverterNode::InverterNode(const std::string& name) : DecoratorNode(name, {}) {
  setRegistrationID("Inverter");
}

NodeStatus InverterNode::tick() {
  setStatus(NodeStatus::RUNNING);
  switch (child_node_->executeTick()) {
    case NodeStatus::SUCCESS:
      resetChild();
      return NodeStatus::FAILURE;
    case NodeStatus::FAILURE:
      resetChild();
      return NodeStatus::SUCCESS;
    case NodeStatus::RUNNING:
      return NodeStatus::RUNNING;
    // IDLE falls through to the throw below, since a child must never return it.
    case NodeStatus::IDLE:
      break;
  }
  throw LogicError("A child node must never return IDLE");
}

}  // namespace BT
