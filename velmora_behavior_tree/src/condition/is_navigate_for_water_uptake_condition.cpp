#include "behaviortree_cpp_v3/bt_factory.h"
#include "run_mode_condition.hpp"

namespace behavior_tree {

// Chooses the branch of a trip to take up water.
// - SUCCESS when `run_mode` reads as NAVIGATE_FOR_WATER_UPTAKE (300).
// - FAILURE for any other value, and when the port cannot be read.
// - halt: status IDLE.
class IsNavigateForWaterUptakeCondition : public RunModeCondition<NAVIGATE_FOR_WATER_UPTAKE> {
 public:
  using RunModeCondition::RunModeCondition;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsNavigateForWaterUptakeCondition>(
      "IsNavigateForWaterUptakeCondition");
}
