#pragma once

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// Tries its children in order until one succeeds.
// - Child RUNNING: RUNNING (the same child is ticked next time).
// - Child SUCCESS: every child reset, SUCCESS.
// - Every child FAILURE (or no children): every child reset, FAILURE.
// - halt(): back to the first child, children reset.
class FallbackNode : public ControlNode {
 public:
  explicit FallbackNode(const std::string& name);
  ~FallbackNode() override = default;

  void halt() override;

 private:
  NodeStatus tick() override;

  size_t current_child_idx_ = 0;
};

}  // namespace BT
