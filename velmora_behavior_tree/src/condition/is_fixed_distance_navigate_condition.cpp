#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/condition_node.h"
#include "run_mode_condition.hpp"

namespace behavior_tree {

// Chooses the branch of a fixed-distance navigation task. The one run-mode condition
// registered as a condition node.
// - SUCCESS when `run_mode` reads as FIXED_DISTANCE_NAVIGATE (400).
// - FAILURE for any other value, and when the port cannot be read.
// - halt: the condition node's own, which leaves the status as it is.
class IsFixedDistanceNavigateCondition : public BT::ConditionNode {
 public:
  IsFixedDistanceNavigateCondition(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ConditionNode(name, config) {}

  static BT::PortsList providedPorts() { return runModeConditionPorts(); }

 private:
  BT::NodeStatus tick() override { return runModeStatus(*this, FIXED_DISTANCE_NAVIGATE); }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsFixedDistanceNavigateCondition>(
      "IsFixedDistanceNavigate");
}
