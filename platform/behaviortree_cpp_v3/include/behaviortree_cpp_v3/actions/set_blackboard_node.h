#pragma once

#include "behaviortree_cpp_v3/action_node.h"

namespace BT {

// Writes `value` into the entry named by `output_key`; SUCCESS.
// - A "{key}" value copies that entry (value and declared type); a missing
//   source entry is a RuntimeError.
// - A literal value is written as text.
class SetBlackboard : public SyncActionNode {
 public:
  SetBlackboard(const std::string& name, const NodeConfiguration& config)
      : SyncActionNode(name, config) {
    setRegistrationID("SetBlackboard");
  }

  static PortsList providedPorts() {
    return {InputPort("value",
                      "Value represented as a string. convertFromString must be "
                      "implemented."),
            BidirectionalPort("output_key",
                              "Name of the blackboard entry where the value "
                              "should be written")};
  }

 private:
  virtual BT::NodeStatus tick() override;
};

}  // namespace BT
