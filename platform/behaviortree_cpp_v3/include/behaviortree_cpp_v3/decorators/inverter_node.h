#pragma once

#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

// - Child SUCCESS: FAILURE; child FAILURE: SUCCESS (child reset).
// - Child RUNNING: RUNNING.
class InverterNode : public DecoratorNode {
 public:
  explicit InverterNode(const std::string& name);
  ~InverterNode() override = default;

 private:
  NodeStatus tick() override;
};

}  // namespace BT
