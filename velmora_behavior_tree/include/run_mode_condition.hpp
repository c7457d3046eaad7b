// What every run-mode condition node shares: its ports and its test of the run mode.
#pragma once

#include <string>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/basic_types.h"
#include "behaviortree_cpp_v3/tree_node.h"
#include "run_mode.hpp"

namespace behavior_tree {

// `controller_id` is declared so that a tree may set or bind it on a condition; the
// conditions never write it.
inline BT::PortsList runModeConditionPorts() {
  return {BT::InputPort<int>("run_mode", static_cast<int>(NAVIGATION), ""),
          BT::OutputPort<std::string>("controller_id")};
}

// SUCCESS when the `run_mode` port reads as `expected`; FAILURE otherwise, and also when
// the port cannot be read (unwritten entry, text that is not a number).
inline BT::NodeStatus runModeStatus(const BT::TreeNode& node, RunMode expected) {
  int run_mode = 0;
  if (!node.getInput<int>("run_mode", run_mode)) {
    return BT::NodeStatus::FAILURE;
  }
  return run_mode == expected ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
}

// A run-mode condition registered as an action node:
// - SUCCESS when `run_mode` (port, default 0) equals kMode, FAILURE otherwise or when
//   the port cannot be read; never RUNNING; writes nothing.
// - halt: status IDLE.
template <RunMode kMode>
class RunModeCondition : public BT::ActionNodeBase {
 public:
  RunModeCondition(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}

  static BT::PortsList providedPorts() { return runModeConditionPorts(); }

  void halt() override { setStatus(BT::NodeStatus::IDLE); }

 private:
  BT::NodeStatus tick() override { return runModeStatus(*this, kMode); }
};

}  // namespace behavior_tree
