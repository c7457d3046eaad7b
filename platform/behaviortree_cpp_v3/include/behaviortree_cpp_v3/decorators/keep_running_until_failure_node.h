#pragma once

#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

// - Child SUCCESS: child reset, RUNNING (it runs again next tick).
// - Child FAILURE: child reset, FAILURE.
// - Child RUNNING: RUNNING.
class KeepRunningUntilFailureNode : public DecoratorNode {
 public:
  explicit KeepRunningUntilFailureNode(const std::string& name);
  ~KeepRunningUntilFailureNode() override = default;

 private:
  NodeStatus tick() override;
};

}  // namespace BT
