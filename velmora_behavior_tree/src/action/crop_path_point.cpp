// CropPathPoint: asks the path cropper ("crop_path_pose") to crop the current goal pose and
// publishes the cropped pose as the one-pose list `new_poses`.
#include <string>
#include <vector>

#include "geometry_msgs/msg/pose_stamped.hpp"
#include "register_action_node.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/crop_path_point.hpp"

namespace behavior_tree {

// - Every tick: the goal takes `current_goal` (unreadable: the previous pose) and the execution
//   limit `exec_timeout` in seconds.
// - SUCCEEDED: `new_poses` := [cropped pose]. SUCCESS.
// - ABORTED or the execution limit: FAILURE. CANCELED: SUCCESS. Neither writes anything.
class CropPathPoint : public BtActionNode<velmora_nav_protocol::action::CropPathPoint> {
 public:
  CropPathPoint(const std::string& xml_tag_name, const std::string& action_name,
                const BT::NodeConfiguration& conf)
      : BtActionNode<velmora_nav_protocol::action::CropPathPoint>(xml_tag_name, action_name, conf) {
  }

  static BT::PortsList providedPorts() {
    return providedCommonPorts({
        BT::InputPort<geometry_msgs::msg::PoseStamped>("current_goal", "Destination to plan to"),
        BT::InputPort<int>("exec_timeout", 0, ""),
    });
  }

  void on_tick() override {
    read_exec_timeout_port();
    getInput("current_goal", goal_msg_.goal_pose);
  }

  BT::NodeStatus on_success() override {
    config().blackboard->set("new_poses", std::vector<geometry_msgs::msg::PoseStamped>{
                                              last_result_message().cropped_pose});
    return BT::NodeStatus::SUCCESS;
  }

  BT::NodeStatus on_aborted() override { return BT::NodeStatus::FAILURE; }

  BT::NodeStatus on_cancelled() override { return BT::NodeStatus::SUCCESS; }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<behavior_tree::CropPathPoint>(factory, "CropPathPoint",
                                                                        "crop_path_pose");
}
