#pragma once

#include "behaviortree_cpp_v3/decorator_node.h"

namespace BT {

// Runs the child `num_cycles` times (-1: forever), within one tick as long
// as the child finishes at once.
// - Child SUCCESS: counted; count reached: SUCCESS (0 cycles: SUCCESS at once).
// - Child FAILURE: count reset, FAILURE.
// - Child RUNNING: RUNNING.
// - halt(): count reset, child reset.
class RepeatNode : public DecoratorNode {
 public:
  RepeatNode(const std::string& name, int NTries);
  RepeatNode(const std::string& name, const NodeConfiguration& config);
  ~RepeatNode() override = default;

  static PortsList providedPorts() {
    return {InputPort<int>(NUM_CYCLES,
                           "Repeat a successful child up to N times. "
                           "Use -1 to create an infinite loop.")};
  }

  void halt() override;

 private:
  NodeStatus tick() override;

  int num_cycles_ = 0;
  int repeat_count_ = 0;
  bool read_parameter_from_ports_;
  static constexpr const char* NUM_CYCLES = "num_cycles";
};

}  // namespace BT
