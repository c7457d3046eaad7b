#pragma once

#include <functional>

#include "behaviortree_cpp_v3/leaf_node.h"

namespace BT {

// A check that answers SUCCESS or FAILURE at once; there is nothing to halt.
class ConditionNode : public LeafNode {
 public:
  ConditionNode(const std::string& name, const NodeConfiguration& config);
  virtual ~ConditionNode() override = default;

  virtual void halt() override final {}
  virtual NodeType type() const override final { return NodeType::CONDITION; }
};

// A condition given as a function.
class SimpleConditionNode : public ConditionNode {
 public:
  using TickFunctor = std::function<NodeStatus(TreeNode&)>;

  SimpleConditionNode(const std::string& name, TickFunctor tick_functor,
                      const NodeConfiguration& config);
  ~SimpleConditionNode() override = default;

 protected:
  virtual NodeStatus tick() override;

  TickFunctor tick_functor_;
};

}  // namespace BT
