#pragma once

#include <vector>

#include "behaviortree_cpp_v3/tree_node.h"

namespace BT {

// A node with any number of ordered children.
// - halt(): halts the RUNNING children and sets every child IDLE; the
//   control's own status is left to whoever halts it.
class ControlNode : public TreeNode {
 public:
  ControlNode(const std::string& name, const NodeConfiguration& config);
  virtual ~ControlNode() override = default;

  void addChild(TreeNode* child);
  size_t childrenCount() const;
  const std::vector<TreeNode*>& children() const;
  const TreeNode* child(size_t index) const;

  virtual void halt() override;

  // Same as haltChildren().
  void resetChildren();
  // Halts child `index` when it is RUNNING, then sets it IDLE.
  void haltChild(size_t index);
  void haltChildren();
  [[deprecated("use haltChild(i) in a loop")]] void haltChildren(size_t first);

  virtual NodeType type() const override final { return NodeType::CONTROL; }

 protected:
  std::vector<TreeNode*> children_nodes_;
};

}  // namespace BT
