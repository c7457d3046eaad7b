#include <string>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "logger.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"

namespace behavior_tree {

// Decides whether the tree must plan globally again.
// - SUCCESS, with an INFO line naming `global_replan`, when `local_result` asks for it
//   (`request_to_global_planning`) or `global_replan` is true.
// - FAILURE otherwise, silently. An unreadable `local_result` asks for nothing; an unset or
//   unreadable `global_replan` counts as false.
// - halt: status IDLE.
class NeedToGlobalPlanning : public BT::ActionNodeBase {
 public:
  using LocalResult = velmora_nav_protocol::action::LocalPlanning_Result;

  NeedToGlobalPlanning(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}

  static BT::PortsList providedPorts() {
    return {BT::InputPort<LocalResult>("local_result", "Path created by GlobalPlanningAction node"),
            BT::InputPort<bool>("global_replan")};
  }

  void halt() override { setStatus(BT::NodeStatus::IDLE); }

 private:
  BT::NodeStatus tick() override {
    LocalResult result;
    getInput("local_result", result);
    bool replan = false;
    getInput("global_replan", replan);
    if (!result.request_to_global_planning && !replan) {
      return BT::NodeStatus::FAILURE;
    }
    LOG_INFO("NeedToGlobalPlanning: Need to global planning, is_replan :{}", replan);
    return BT::NodeStatus::SUCCESS;
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::NeedToGlobalPlanning>("NeedToGlobalPlanning");
}
