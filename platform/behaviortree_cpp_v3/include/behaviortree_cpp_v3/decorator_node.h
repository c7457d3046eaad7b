#pragma once

#include <functional>

#include "behaviortree_cpp_v3/tree_node.h"

namespace BT {

// A node with exactly one child.
// - A child that finished (SUCCESS or FAILURE) is set IDLE after each tick.
// - halt(): halts the child if RUNNING and sets it IDLE; own status unchanged.
class DecoratorNode : public TreeNode {
 public:
  DecoratorNode(const std::string& name, const NodeConfiguration& config);
  virtual ~DecoratorNode() override = default;

  void setChild(TreeNode* child);
  const TreeNode* child() const;
  TreeNode* child();

  virtual void halt() override;
  // Same as resetChild().
  void haltChild();
  void resetChild();

  virtual NodeType type() const override { return NodeType::DECORATOR; }
  virtual NodeStatus executeTick() override;

 protected:
  TreeNode* child_node_ = nullptr;
};

// A decorator given as a function of the child's status.
class SimpleDecoratorNode : public DecoratorNode {
 public:
  using TickFunctor = std::function<NodeStatus(NodeStatus, TreeNode&)>;

  SimpleDecoratorNode(const std::string& name, TickFunctor tick_functor,
                      const NodeConfiguration& config);
  ~SimpleDecoratorNode() override = default;

 protected:
  virtual NodeStatus tick() override;

  TickFunctor tick_functor_;
};

}  // namespace BT
