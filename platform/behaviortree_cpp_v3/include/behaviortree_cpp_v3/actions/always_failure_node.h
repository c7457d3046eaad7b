/*
 * A synchronous action that fails on every tick; it takes no ports, so its configuration is always
 * empty.
 */
#pragma once

#include "behaviortree_cpp_v3/action_node.h"

namespace BT {

// - Always FAILURE.
class AlwaysFailureNode : public SyncActionNode {
 public:
  explicit AlwaysFailureNode(const std::string& name) : SyncActionNode(name, {}) {
    setRegistrationID("AlwaysFailure");
  }

 private:
  virtual BT::NodeStatus tick() override { return NodeStatus::FAILURE; }
};

}  // namespace BT
