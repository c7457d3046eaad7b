// TracedSequence: a sequence with memory that shows its own halts.
// - Ticks its children in order from the one that ran last; a RUNNING child gives RUNNING,
//   a FAILURE resets all children and gives FAILURE, all SUCCESS resets and gives SUCCESS.
// - halt is appended to the trace, then the running children are halted and the index reset.
#include <cstddef>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/control_node.h"
#include "trace.hpp"

namespace velmora::testing {

class TracedSequence : public BT::ControlNode {
 public:
  TracedSequence(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ControlNode(name, config) {}

  static BT::PortsList providedPorts() { return {}; }

  BT::NodeStatus tick() override {
    while (current_child_ < childrenCount()) {
      const BT::NodeStatus status = children_nodes_[current_child_]->executeTick();
      if (status == BT::NodeStatus::RUNNING) {
        return status;
      }
      if (status == BT::NodeStatus::FAILURE) {
        return finish(status);
      }
      ++current_child_;
    }
    return finish(BT::NodeStatus::SUCCESS);
  }

  void halt() override {
    appendTrace(*this, "halt");
    current_child_ = 0;
    BT::ControlNode::halt();
  }

 private:
  BT::NodeStatus finish(BT::NodeStatus status) {
    current_child_ = 0;
    haltChildren();
    return status;
  }

  std::size_t current_child_ = 0;
};

}  // namespace velmora::testing

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<velmora::testing::TracedSequence>("TracedSequence");
}
