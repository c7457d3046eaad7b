#include <memory>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "geometry_msgs/msg/polygon.hpp"
#include "nav_text_conversions.hpp"
#include "run_mode.hpp"
#include "service_call_node.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace behavior_tree {

using MapMark = velmora_nav_protocol::srv::MapMark;
using GlobalPlanningResult = velmora_nav_protocol::action::GlobalPlanning_Result;

// Asks the map-marking service to mark zones under a name.
// - The request's `enable` is true when `run_mode` is in `enable_mode_list`; an unreadable
//   mode or list leaves it false, and the request is sent either way.
// - `mark_name` and `mark_zones` go out as given (an unreadable zone text sends no zones).
// - Neither given: the name "origin_zones" with the `origin_zones` of `global_result`
//   (no zones when that result cannot be read).
// - Response success: SUCCESS; otherwise FAILURE. Sending, waiting and halt: ServiceCallNode.
class MapMarkNode : public ServiceCallNode<MapMark> {
 public:
  MapMarkNode(const std::string& name, const BT::NodeConfiguration& conf)
      : ServiceCallNode<MapMark>(name, conf) {}

  static BT::PortsList providedPorts() {
    return providedCommonPorts({
        BT::InputPort<std::vector<RunMode>>("enable_mode_list", "enable run mode list"),
        // Declared as int so that it binds to the int entry `run_mode`; read as a RunMode.
        BT::InputPort<int>("run_mode", "run mode"),
        BT::InputPort<std::string>("mark_name", "mark_name and mark_zones must set together"),
        BT::InputPort<std::vector<geometry_msgs::msg::Polygon>>(
            "mark_zones", "polygon_1.x,polygon_1.y...;polygon_2.x,polygon_2.y..."),
        BT::InputPort<GlobalPlanningResult>("global_result",
                                            "Path created by GlobalPlanningAction node"),
    });
  }

 protected:
  void initSharedRequest() override {
    request_msg_ = std::make_shared<MapMark::Request>();
    request_msg_->enable = runModeEnabled();
    getInput("mark_name", request_msg_->mark_name);
    getInput("mark_zones", request_msg_->zones);
    if (request_msg_->mark_name.empty() && request_msg_->zones.empty()) {
      GlobalPlanningResult global_result;
      getInput("global_result", global_result);
      request_msg_->mark_name = "origin_zones";
      request_msg_->zones = global_result.origin_zones;
    }
  }

  bool isResponceSuccess(const std::shared_ptr<MapMark::Response>& response) override {
    return response->success;
  }

 private:
  bool runModeEnabled() const {
    const auto run_mode = getInput<RunMode>("run_mode");
    std::vector<RunMode> enabled_modes;
    getInput("enable_mode_list", enabled_modes);
    if (!run_mode) {
      return false;
    }
    for (const RunMode mode : enabled_modes) {
      if (mode == run_mode.value()) {
        return true;
      }
    }
    return false;
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::MapMarkNode>("MapMarkNode");
}
