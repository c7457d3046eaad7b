#pragma once

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// Ticks its children in order, resuming at the child that was RUNNING.
// - Child RUNNING: RUNNING (the same child is ticked next time).
// - Child FAILURE: every child reset, FAILURE; the next tick starts over.
// - Every child SUCCESS (or no children): every child reset, SUCCESS.
// - halt(): back to the first child, children reset.
class SequenceNode : public ControlNode {
 public:
  explicit SequenceNode(const std::string& name);
  ~SequenceNode() override = default;

  void halt() override;

 private:
  NodeStatus tick() override;

  size_t current_child_idx_ = 0;
};

}  // namespace BT
