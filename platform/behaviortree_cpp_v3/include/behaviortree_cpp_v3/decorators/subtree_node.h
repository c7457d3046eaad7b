#pragma once

#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

// The root of another tree, built in place of the element. Its blackboard is
// set up by the parser (isolated with remapping, or shared).
// - RUNNING while the subtree runs; the subtree's result otherwise (the
//   subtree is reset then).
class SubtreeNode : public DecoratorNode {
 public:
  explicit SubtreeNode(const std::string& name);
  virtual ~SubtreeNode() override = default;

  virtual NodeType type() const override final { return NodeType::SUBTREE; }

 private:
  virtual NodeStatus tick() override;
};

// A subtree whose attributes remap ("{key}") or set (literal text) entries
// of its own blackboard; `__autoremap` lets it see the parent's entries.
class SubtreePlusNode : public DecoratorNode {
 public:
  explicit SubtreePlusNode(const std::string& name);
  virtual ~SubtreePlusNode() override = default;

  virtual NodeType type() const override final { return NodeType::SUBTREE; }

 private:
  virtual NodeStatus tick() override;
};

}  // namespace BT
