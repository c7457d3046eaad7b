#pragma once

#include <string>

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// Children: one per case, then the default.
// - Ticks the child of the first `case_i` equal (as text) to `variable`, or
//   the default when none matches or `variable` cannot be read.
// - A child that ran before and is not selected now is halted.
// - A finished child resets every child.
template <size_t NUM_CASES>
class SwitchNode : public ControlNode {
 public:
  SwitchNode(const std::string& name, const NodeConfiguration& config) : ControlNode(name, config) {
    setRegistrationID("Switch");
  }

  virtual ~SwitchNode() override = default;

  void halt() override {
    running_child_ = -1;
    ControlNode::halt();
  }

  static PortsList providedPorts() {
    PortsList ports;
    ports.insert(InputPort<std::string>("variable"));
    for (size_t index = 0; index < NUM_CASES; ++index) {
      ports.insert(InputPort<std::string>(caseName(index)));
    }
    return ports;
  }

 private:
  static std::string caseName(size_t index) { return "case_" + std::to_string(index + 1); }

  int selectChild() const {
    std::string variable;
    std::string value;
    if (getInput("variable", variable)) {
      for (size_t index = 0; index < NUM_CASES; ++index) {
        if (getInput(caseName(index), value) && variable == value) {
          return static_cast<int>(index);
        }
      }
    }
    return static_cast<int>(NUM_CASES);
  }

  NodeStatus tick() override {
    if (childrenCount() != NUM_CASES + 1) {
      throw LogicError("Wrong number of children in SwitchNode; must be (num_cases + default)");
    }
    const int match_index = selectChild();
    if (running_child_ != -1 && running_child_ != match_index) {
      haltChild(static_cast<size_t>(running_child_));
    }
    const NodeStatus result = children_nodes_[static_cast<size_t>(match_index)]->executeTick();
    if (result == NodeStatus::RUNNING) {
      running_child_ = match_index;
    } else {
      haltChildren();
      running_child_ = -1;
    }
    return result;
  }

  int running_child_ = -1;
};

}  // namespace BT
