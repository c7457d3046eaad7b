#include "behaviortree_cpp_v3/bt_factory.h"
#include "run_mode_condition.hpp"

namespace behavior_tree {

// Chooses the branch of a trip to the waiting area in front of a lift.
// - SUCCESS when `run_mode` reads as LIFT_WAITING_AREA (102).
// - FAILURE for any other value, and when the port cannot be read.
// - halt: status IDLE.
class isLiftWaitingArea : public RunModeCondition<LIFT_WAITING_AREA> {
 public:
  using RunModeCondition::RunModeCondition;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::isLiftWaitingArea>("IsLiftWaitingArea");
}
