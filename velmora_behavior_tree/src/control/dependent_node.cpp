#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/control_node.h"
#include "logger.hpp"

namespace behavior_tree {

// Ticks a dependent child (child 1) only once its prerequisite (child 0) has succeeded.
// - prerequisite RUNNING: RUNNING; the dependent child is not ticked.
// - prerequisite SUCCESS: the dependent child is ticked in the same tick; later ticks skip the
//   prerequisite until the node finishes or is halted.
// - either child FAILURE: FAILURE; both children reset, so the next run starts from the
//   prerequisite.
// - dependent child SUCCESS: SUCCESS; both children reset.
// - dependent child RUNNING: RUNNING.
// - halt: children halted, node IDLE.
class DependentNode : public BT::ControlNode {
 public:
  explicit DependentNode(const std::string& name) : BT::ControlNode(name, {}) {}
  DependentNode(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ControlNode(name, config) {}

  void halt() override {
    active_child_ = 0;
    BT::ControlNode::halt();
    // The library's ControlNode::halt leaves the node's own status alone.
    setStatus(BT::NodeStatus::IDLE);
  }

 private:
  static constexpr std::size_t kPrerequisiteChild = 0;
  static constexpr std::size_t kChildCount = 2;

  BT::NodeStatus tick() override {
    if (childrenCount() != kChildCount) {
      throw BT::BehaviorTreeException("DependentNode '", name(), "' must have exactly 2 children.");
    }
    for (std::size_t index = 0; index < kChildCount; ++index) {
      TreeNode* child = children_nodes_[index];
      if (index == kPrerequisiteChild && child->status() == BT::NodeStatus::SUCCESS) {
        continue;
      }
      const BT::NodeStatus child_status = child->executeTick();
      switch (child_status) {
        case BT::NodeStatus::SUCCESS:
          break;
        case BT::NodeStatus::FAILURE:
          return finish(BT::NodeStatus::FAILURE);
        case BT::NodeStatus::RUNNING:
          // A prerequisite that runs again after the dependent child has started does not hold
          // the dependent child back.
          if (active_child_ <= index) {
            active_child_ = index;
            return BT::NodeStatus::RUNNING;
          }
          break;
        default:
          throwInvalidStatus(child_status, *child);
      }
    }
    return finish(BT::NodeStatus::SUCCESS);
  }

  BT::NodeStatus finish(BT::NodeStatus result) {
    haltChildren();
    active_child_ = 0;
    return result;
  }

  [[noreturn]] static void throwInvalidStatus(BT::NodeStatus status, const TreeNode& child) {
    std::ostringstream message;
    message << "Invalid node status. Received status " << status << "from child " << child.name();
    LOG_ERROR("DependentNode failed");
    throw std::runtime_error(message.str());
  }

  std::size_t active_child_ = 0;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  using behavior_tree::DependentNode;
  factory.registerBuilder(BT::CreateManifest<DependentNode>("DependentNode", {}),
                          BT::CreateBuilder<DependentNode>());
}
