#pragma once

#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

// - Child finished (SUCCESS or FAILURE): child reset, SUCCESS.
// - Child RUNNING: RUNNING.
class ForceSuccessNode : public DecoratorNode {
 public:
  explicit ForceSuccessNode(const std::string& name);
  ~ForceSuccessNode() override = default;

 private:
  NodeStatus tick() override;
};

}  // namespace BT
