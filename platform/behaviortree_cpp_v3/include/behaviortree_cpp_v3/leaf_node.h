#pragma once

#include "behaviortree_cpp_v3/tree_node.h"

namespace BT {

// A node without children.
class LeafNode : public TreeNode {
 public:
  LeafNode(const std::string& name, const NodeConfiguration& config) : TreeNode(name, config) {}
  virtual ~LeafNode() override = default;
};

}  // namespace BT
