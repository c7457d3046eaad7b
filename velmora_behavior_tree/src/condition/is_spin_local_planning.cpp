#include <string>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace behavior_tree {

// Tells whether the local planner asked for a spin in place.
// - SUCCESS when `local_result` has `is_spin` set; FAILURE when it has not, and when the
//   port cannot be read (unbound, or bound to an entry nothing has written yet).
// - halt: status IDLE.
class IsSpinLocalPlanning : public BT::ActionNodeBase {
 public:
  using LocalResult = velmora_nav_protocol::action::LocalPlanning_Result;

  IsSpinLocalPlanning(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}

  static BT::PortsList providedPorts() {
    return {
        BT::InputPort<LocalResult>("local_result", "Path created by GlobalPlanningAction node")};
  }

  void halt() override { setStatus(BT::NodeStatus::IDLE); }

 private:
  BT::NodeStatus tick() override {
    LocalResult result;
    getInput("local_result", result);
    return result.is_spin ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::IsSpinLocalPlanning>("IsSpinLocalPlanning");
}
