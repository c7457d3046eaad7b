/*
 * A synchronous action that succeeds on every tick; it takes no ports, so its configuration is
 * always empty.
 */
#pragma once

#include "behaviortree_cpp_v3/action_node.h"

namespace BT {

// - Always SUCCESS.
class AlwaysSuccessNode : public SyncActionNode {
 public:
  explicit AlwaysSuccessNode(const std::string& name) : SyncActionNode(name, {}) {
    setRegistrationID("AlwaysSuccess");
  }

 private:
  virtual BT::NodeStatus tick() override { return NodeStatus::SUCCESS; }
};

}  // namespace BT
