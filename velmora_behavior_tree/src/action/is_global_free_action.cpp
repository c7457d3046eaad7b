// IsGlobalFree: asks the lift checker ("is_global_free") whether the lift at the destination
// is free.
#include <string>

#include "action/lift_goal_ports.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/lift_free.hpp"

namespace behavior_tree {

using velmora_nav_protocol::action::LiftFree;

// - Every tick: the goal's destination := first pose of `goal_poses` (an unreadable or empty
//   list keeps the previous one).
// - SUCCEEDED with the always-success flag: `always_success` := true. SUCCESS.
// - SUCCEEDED, lift free: `err_num` := 0, SUCCESS; not free: `err_num` := 2, FAILURE.
// - ABORTED: `err_num` := 2; SUCCESS with `always_success` := true when the aborted result
//   carries the always-success flag, else FAILURE.
// - CANCELED: writes nothing. SUCCESS.
class IsGlobalFreeAction : public BtActionNode<LiftFree> {
 public:
  IsGlobalFreeAction(const std::string& xml_tag_name, const std::string& action_name,
                     const BT::NodeConfiguration& conf)
      : BtActionNode<LiftFree>(xml_tag_name, action_name, conf) {}

  static BT::PortsList providedPorts() {
    return providedCommonPorts({
        destinationPort(),
        BT::OutputPort<int>("err_num", "error number to return if failed"),
    });
  }

  void on_tick() override {
    LOG_INFO("IsGlobalFreeAction sendGoal");
    readDestination(*this, goal_msg_.goal_pose);
  }

  BT::NodeStatus on_success() override {
    const auto& answer = last_result_message();
    if (answer.always_success_flag) {
      raiseAlwaysSuccess();
      return BT::NodeStatus::SUCCESS;
    }
    setOutput<int>("err_num", answer.is_free ? kFree : kNotFree);
    return answer.is_free ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_aborted() override {
    setOutput<int>("err_num", kNotFree);
    // Without a result message (no answer at all) the flag counts as unset.
    if (last_result_message().always_success_flag) {
      raiseAlwaysSuccess();
      return BT::NodeStatus::SUCCESS;
    }
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override { return BT::NodeStatus::SUCCESS; }

 private:
  static constexpr int kFree = 0;
  static constexpr int kNotFree = 2;

  void raiseAlwaysSuccess() { config().blackboard->set<bool>("always_success", true); }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::IsGlobalFreeAction>(
      factory, "IsGlobalFree", "is_global_free");
}
