#pragma once

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// Children: condition, do-branch, else-branch; the condition is checked at
// every tick.
// - Condition RUNNING: RUNNING.
// - SUCCESS: else-branch halted, do-branch ticked; FAILURE: do-branch halted,
//   else-branch ticked.
// - A finished branch resets every child and gives its result.
// - Not 3 children: std::logic_error.
class WhileDoElseNode : public ControlNode {
 public:
  explicit WhileDoElseNode(const std::string& name);
  ~WhileDoElseNode() override = default;

  void halt() override;

 private:
  NodeStatus tick() override;
};

}  // namespace BT
