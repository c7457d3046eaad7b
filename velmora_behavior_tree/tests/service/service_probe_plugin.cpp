// Service-call nodes for the template's own tests: one keeps the default hooks, one fails
// while building its request.
#include <stdexcept>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "service_call_node.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace {

using MapMarkCall = behavior_tree::ServiceCallNode<velmora_nav_protocol::srv::MapMark>;

class DefaultHooksCall : public MapMarkCall {
 public:
  using MapMarkCall::MapMarkCall;
  static BT::PortsList providedPorts() { return providedCommonPorts({}); }
};

class FailingRequestCall : public MapMarkCall {
 public:
  using MapMarkCall::MapMarkCall;
  static BT::PortsList providedPorts() { return providedCommonPorts({}); }

 protected:
  void initSharedRequest() override { throw std::runtime_error("request cannot be built"); }
};

}  // namespace

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<DefaultHooksCall>("DefaultHooksCall");
  factory.registerNodeType<FailingRequestCall>("FailingRequestCall");
}
