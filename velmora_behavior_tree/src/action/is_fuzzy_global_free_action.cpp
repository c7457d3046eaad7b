// IsFuzzyGlobalFree: asks the lift checker ("is_fuzzy_global_free") whether the lift at the
// destination is free, handing it the lift frame, and takes the fuzzy destination it returns.
#include <string>
#include <vector>

#include "action/lift_goal_ports.hpp"
#include "geometry_msgs/msg/point32.hpp"
#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "logger.hpp"
#include "register_action_node.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/fuzzy_lift_free.hpp"

namespace behavior_tree {

using velmora_nav_protocol::action::FuzzyLiftFree;

// - Every tick: the goal takes the destination (first pose of `goal_poses`; an unreadable or
//   empty list keeps the previous one), `force_enter` (false if unreadable), `task_id` (empty if
//   unreadable) and the last lift frame with points; a new such frame is also published as
//   `lift_inner_frame`.
// - SUCCEEDED with the always-failure flag: `always_failure` := true. FAILURE.
// - SUCCEEDED with the always-success flag: `always_success` := true, `fuzzy_poses` := [fuzzy
//   pose], `err_num` := 0. SUCCESS.
// - SUCCEEDED otherwise: lift free: `fuzzy_poses` and `err_num` 0 as above, SUCCESS; not free:
//   `err_num` := 2, FAILURE.
// - ABORTED: `err_num` := 2. FAILURE. CANCELED: writes nothing. SUCCESS.
class IsFuzzyGlobalFreeAction : public BtActionNode<FuzzyLiftFree> {
 public:
  IsFuzzyGlobalFreeAction(const std::string& xml_tag_name, const std::string& action_name,
                          const BT::NodeConfiguration& conf)
      : BtActionNode<FuzzyLiftFree>(xml_tag_name, action_name, conf) {}

  static BT::PortsList providedPorts() {
    return providedCommonPorts({
        destinationPort(),
        liftFramePort(),
        BT::InputPort<std::string>("task_id", "Id of current task"),
        BT::InputPort<bool>("force_enter", "force enter lift"),
        BT::OutputPort<std::vector<geometry_msgs::msg::PoseStamped>>(
            "fuzzy_poses", "Fuzzy destination to plan to"),
        BT::OutputPort<int>("err_num", "error number to return if failed"),
    });
  }

  void on_tick() override {
    LOG_INFO("IsFuzzyGlobalFreeAction sendGoal");
    bool force_enter = false;
    getInput("force_enter", force_enter);
    if (readLiftFrame(*this, lift_polygon_)) {
      geometry_msgs::msg::Polygon lift_inner_frame;
      lift_inner_frame.points = lift_polygon_;
      config().blackboard->set("lift_inner_frame", lift_inner_frame);
    }
    std::string task_id;
    getInput("task_id", task_id);
    goal_msg_.force_enter = force_enter;
    readDestination(*this, goal_msg_.goal_pose);
    goal_msg_.task_id = task_id;
    goal_msg_.lift_polygon.points = lift_polygon_;
  }

  BT::NodeStatus on_success() override {
    const auto& answer = last_result_message();
    const auto& blackboard = config().blackboard;
    if (answer.always_failure_flag) {
      blackboard->set<bool>("always_failure", true);
      return BT::NodeStatus::FAILURE;
    }
    if (answer.always_success_flag) {
      blackboard->set<bool>("always_success", true);
    } else if (!answer.is_free) {
      setOutput<int>("err_num", kNotFree);
      return BT::NodeStatus::FAILURE;
    }
    setOutput("fuzzy_poses", std::vector<geometry_msgs::msg::PoseStamped>{answer.fuzzy_pose});
    setOutput<int>("err_num", kFree);
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override {
    setOutput<int>("err_num", kNotFree);
    return BT::NodeStatus::FAILURE;
  }

  BT::NodeStatus on_cancelled() override { return BT::NodeStatus::SUCCESS; }

 private:
  static constexpr int kFree = 0;
  static constexpr int kNotFree = 2;

  std::vector<geometry_msgs::msg::Point32> lift_polygon_;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::IsFuzzyGlobalFreeAction>(
      factory, "IsFuzzyGlobalFree", "is_fuzzy_global_free");
}
