#include <sstream>
#include <stdexcept>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/control_node.h"
#include "logger.hpp"

namespace behavior_tree {

// Runs its only child until the child first succeeds.
// - child SUCCESS: SUCCESS; every later tick returns SUCCESS without ticking the child.
// - child FAILURE: FAILURE; the child is reset and ticked again by the next tick.
// - child RUNNING: RUNNING.
// - halt: the child is halted and runs again on the next tick; node IDLE.
class OnceControl : public BT::ControlNode {
 public:
  explicit OnceControl(const std::string& name) : BT::ControlNode(name, {}) {}
  OnceControl(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ControlNode(name, config) {}

  void halt() override {
    child_succeeded_ = false;
    BT::ControlNode::halt();
    // The library's ControlNode::halt leaves the node's own status alone.
    setStatus(BT::NodeStatus::IDLE);
  }

 private:
  BT::NodeStatus tick() override {
    if (childrenCount() != 1) {
      throw BT::BehaviorTreeException("OnceControl Node '", name(), "' must only have 1 children.");
    }
    if (child_succeeded_) {
      return BT::NodeStatus::SUCCESS;
    }
    TreeNode* child = children_nodes_.front();
    const BT::NodeStatus child_status = child->executeTick();
    switch (child_status) {
      case BT::NodeStatus::SUCCESS:
        // The child keeps its SUCCESS: it is not ticked again until the halt resets it.
        child_succeeded_ = true;
        return BT::NodeStatus::SUCCESS;
      case BT::NodeStatus::FAILURE:
        haltChildren();
        return BT::NodeStatus::FAILURE;
      case BT::NodeStatus::RUNNING:
        return BT::NodeStatus::RUNNING;
      default:
        throwInvalidStatus(child_status, *child);
    }
  }

  [[noreturn]] static void throwInvalidStatus(BT::NodeStatus status, const TreeNode& child) {
    std::ostringstream message;
    message << "Invalid node status. OnceControl status " << status << "from child "
            << child.name();
    LOG_ERROR("OnceControl failed");
    throw std::runtime_error(message.str());
  }

  bool child_succeeded_ = false;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  using behavior_tree::OnceControl;
  factory.registerBuilder(BT::CreateManifest<OnceControl>("OnceControl", {}),
                          BT::CreateBuilder<OnceControl>());
}
