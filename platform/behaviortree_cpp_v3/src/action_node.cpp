/*
 * Defines the leaf action bases: SyncActionNode runs the inherited tick wrapper and rejects a
 * RUNNING result with LogicError, and SimpleActionNode hands its tick to a stored functor.
 */
#include "behaviortree_cpp_v3/action_node.h"

namespace BT {

ActionNodeBase::ActionNodeBase(const std::string& name, const NodeConfiguration& config)
    : LeafNode(name, config) {}

SyncActionNode::SyncActionNode(const std::string& name, const NodeConfiguration& config)
    : ActionNodeBase(name, config) {}

NodeStatus SyncActionNode::executeTick() {
  const NodeStatus result = ActionNodeBase::executeTick();
  if (result == NodeStatus::RUNNING) {
    throw LogicError("SyncActionNode MUST never return RUNNING");
  }
  return result;
}

SimpleActionNode::SimpleActionNode(const std::string& name, TickFunctor tick_functor,
                                   const NodeConfiguration& config)
    : SyncActionNode(name, config), tick_functor_(std::move(tick_functor)) {}

// Marks the node RUNNING while the functor runs; since SimpleActionNode is synchronous, a functor
// that returns RUNNING still makes executeTick throw.
NodeStatus SimpleActionNode::tick() {
  if (status() == NodeStatus::IDLE) {
    setStatus(NodeStatus::RUNNING);
  }
  return tick_functor_(*this);
}

}  // namespace BT
