#include "behaviortree_cpp_v3/bt_factory.h"
#include "run_mode_condition.hpp"

namespace behavior_tree {

// Chooses the branch of the trip to the start of a dynamic-coverage task.
// - SUCCESS when `run_mode` reads as NAVIGATE_FOR_DYNAMIC (200).
// - FAILURE for any other value, and when the port cannot be read.
// - halt: status IDLE.
class IsNavigateForDynamicCondition : public RunModeCondition<NAVIGATE_FOR_DYNAMIC> {
 public:
  using RunModeCondition::RunModeCondition;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsNavigateForDynamicCondition>("IsNavigateForDynamic");
}
