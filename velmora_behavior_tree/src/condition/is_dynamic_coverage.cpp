#include "behaviortree_cpp_v3/bt_factory.h"
#include "run_mode_condition.hpp"

namespace behavior_tree {

// Chooses the branch of a dynamic-coverage task.
// - SUCCESS when `run_mode` reads as DYNAMIC_COVERAGE (201).
// - FAILURE for any other value, and when the port cannot be read.
// - halt: status IDLE.
class IsDynamicCoverage : public RunModeCondition<DYNAMIC_COVERAGE> {
 public:
  using RunModeCondition::RunModeCondition;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsDynamicCoverage>("IsDynamicCoverage");
}
