#include "behaviortree_cpp_v3/bt_factory.h"
#include "run_mode_condition.hpp"

namespace behavior_tree {

// Chooses the branch of a cleaning task, which follows a planned coverage path.
// - SUCCESS when `run_mode` reads as CLEAN (1).
// - FAILURE for any other value, and when the port cannot be read.
// - halt: status IDLE.
class IsFollowPathCondition : public RunModeCondition<CLEAN> {
 public:
  using RunModeCondition::RunModeCondition;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsFollowPathCondition>("IsFollowPath");
}
