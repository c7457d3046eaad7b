#pragma once

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// Children: condition, then-branch, optional else-branch.
// - Condition RUNNING: RUNNING; SUCCESS: the then-branch runs; FAILURE: the
//   else-branch runs (FAILURE with only two children).
// - The chosen branch is ticked without re-checking the condition until it
//   finishes; its result resets every child and is returned.
// - Not 2 or 3 children: std::logic_error.
class IfThenElseNode : public ControlNode {
 public:
  explicit IfThenElseNode(const std::string& name);
  ~IfThenElseNode() override = default;

  void halt() override;

 private:
  NodeStatus tick() override;

  size_t child_idx_ = 0;
};

}  // namespace BT
