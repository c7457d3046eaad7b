#include "behaviortree_cpp_v3/bt_factory.h"
#include "run_mode_condition.hpp"

namespace behavior_tree {

// Chooses the branch of the trip to the zones a dynamic coverage left uncovered.
// - SUCCESS when `run_mode` reads as DYNAMIC_COVERAGE_RESIDUES_ZONES (202).
// - FAILURE for any other value, and when the port cannot be read.
// - halt: status IDLE.
class IsNavigationForDynamicCoverageResiduesZonesCondition
    : public RunModeCondition<DYNAMIC_COVERAGE_RESIDUES_ZONES> {
 public:
  using RunModeCondition::RunModeCondition;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsNavigationForDynamicCoverageResiduesZonesCondition>(
      "IsNavigationForDynamicCoverageResiduesZones");
}
