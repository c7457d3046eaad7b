#pragma once

#include <cmath>
#include <limits>

#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

// Compares `value_A` and `value_B` read as T (doubles within float epsilon).
// - Equal: ticks the child and gives its result.
// - Different, or unreadable: a RUNNING child is halted; gives
//   `return_on_mismatch` (FAILURE by default).
template <typename T>
class BlackboardPreconditionNode : public DecoratorNode {
 public:
  BlackboardPreconditionNode(const std::string& name, const NodeConfiguration& config)
      : DecoratorNode(name, config) {
    if (std::is_same_v<T, int>) {
      setRegistrationID("BlackboardCheckInt");
    } else if (std::is_same_v<T, double>) {
      setRegistrationID("BlackboardCheckDouble");
    } else if (std::is_same_v<T, std::string>) {
      setRegistrationID("BlackboardCheckString");
    } else if (std::is_same_v<T, bool>) {
      setRegistrationID("BlackboardCheckBool");
    }
  }

  virtual ~BlackboardPreconditionNode() override = default;

  static PortsList providedPorts() {
    return {InputPort("value_A"), InputPort("value_B"),
            InputPort<NodeStatus>("return_on_mismatch")};
  }

 private:
  static bool isEqual(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
      return std::fabs(a - b) <= static_cast<T>(std::numeric_limits<float>::epsilon());
    } else {
      return a == b;
    }
  }

  NodeStatus tick() override {
    T value_A{};
    T value_B{};
    setStatus(NodeStatus::RUNNING);
    if (getInput("value_A", value_A) && getInput("value_B", value_B) && isEqual(value_A, value_B)) {
      return child_node_->executeTick();
    }
    if (child()->status() == NodeStatus::RUNNING) {
      haltChild();
    }
    NodeStatus mismatch_status = NodeStatus::FAILURE;
    getInput("return_on_mismatch", mismatch_status);
    return mismatch_status;
  }
};

}  // namespace BT
