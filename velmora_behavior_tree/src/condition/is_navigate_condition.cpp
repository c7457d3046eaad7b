#include "behaviortree_cpp_v3/bt_factory.h"
#include "run_mode_condition.hpp"

namespace behavior_tree {

// Chooses the branch of a plain navigation task, the run mode a tree assumes by default.
// - SUCCESS when `run_mode` reads as NAVIGATION (0).
// - FAILURE for any other value, and when the port cannot be read.
// - halt: status IDLE.
class IsNavigateCondition : public RunModeCondition<NAVIGATION> {
 public:
  using RunModeCondition::RunModeCondition;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsNavigateCondition>("IsNavigate");
}
