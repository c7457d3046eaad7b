#pragma once

#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

// - Child finished (SUCCESS or FAILURE): child reset, FAILURE.
// - Child RUNNING: RUNNING.
class ForceFailureNode : public DecoratorNode {
 public:
  explicit ForceFailureNode(const std::string& name);
  ~ForceFailureNode() override = default;

 private:
  NodeStatus tick() override;
};

}  // namespace BT
