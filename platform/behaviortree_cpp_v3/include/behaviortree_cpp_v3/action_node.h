#pragma once

#include <functional>

#include "behaviortree_cpp_v3/leaf_node.h"

namespace BT {

// Base of the actions; a subclass provides tick and halt.
class ActionNodeBase : public LeafNode {
 public:
  ActionNodeBase(const std::string& name, const NodeConfiguration& config);
  virtual ~ActionNodeBase() override = default;

  virtual NodeType type() const override final { return NodeType::ACTION; }
};

// An action that finishes within its tick.
// - SUCCESS or FAILURE: returned as is.
// - RUNNING: LogicError "SyncActionNode MUST never return RUNNING" (after the
//   status was recorded).
class SyncActionNode : public ActionNodeBase {
 public:
  SyncActionNode(const std::string& name, const NodeConfiguration& config);
  virtual ~SyncActionNode() override = default;

  virtual NodeStatus executeTick() override;
  virtual void halt() override final {}
};

// A synchronous action given as a function.
class SimpleActionNode : public SyncActionNode {
 public:
  using TickFunctor = std::function<NodeStatus(TreeNode&)>;

  SimpleActionNode(const std::string& name, TickFunctor tick_functor,
                   const NodeConfiguration& config);
  ~SimpleActionNode() override = default;

 protected:
  virtual NodeStatus tick() override;

  TickFunctor tick_functor_;
};

}  // namespace BT
