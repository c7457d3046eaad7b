#pragma once

#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

// Gives the child `num_attempts` tries (-1: unlimited), within one tick as
// long as the child fails at once.
// - Child SUCCESS: count reset, SUCCESS.
// - Child FAILURE: tried again; attempts used up (or 0): FAILURE.
// - Child RUNNING: RUNNING.
// - halt(): count reset, child reset.
class RetryNode : public DecoratorNode {
 public:
  RetryNode(const std::string& name, int NTries);
  RetryNode(const std::string& name, const NodeConfiguration& config);
  ~RetryNode() override = default;

  static PortsList providedPorts() {
    return {InputPort<int>(NUM_ATTEMPTS,
                           "Execute again a failing child up to N times. "
                           "Use -1 to create an infinite loop.")};
  }

  void halt() override;

 private:
  NodeStatus tick() override;

  int max_attempts_ = 0;
  int try_count_ = 0;
  bool read_parameter_from_ports_;
  static constexpr const char* NUM_ATTEMPTS = "num_attempts";
};

}  // namespace BT
