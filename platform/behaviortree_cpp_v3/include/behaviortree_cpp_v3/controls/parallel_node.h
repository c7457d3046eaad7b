#pragma once

#include <vector>

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// Ticks every unfinished child at each tick.
// - Thresholds (ports `success_threshold`, `failure_threshold`, read at every
//   tick; a negative one counts from the end: -1 = all children).
// - Successes reach the success threshold: children reset, SUCCESS.
// - Failures reach the failure threshold, or success became impossible:
//   children reset, FAILURE.
// - Otherwise RUNNING; finished children are not ticked again until then.
class ParallelNode : public ControlNode {
 public:
  ParallelNode(const std::string& name, int success_threshold, int failure_threshold = 1);
  ParallelNode(const std::string& name, const NodeConfiguration& config);

  static PortsList providedPorts() {
    return {InputPort<int>(THRESHOLD_SUCCESS,
                           "number of children which need to succeed to trigger a SUCCESS"),
            InputPort<int>(THRESHOLD_FAILURE, 1,
                           "number of children which need to fail to trigger a FAILURE")};
  }

  void halt() override;

  size_t successThreshold() const;
  size_t failureThreshold() const;
  void setSuccessThreshold(int threshold);
  void setFailureThreshold(int threshold);

 private:
  NodeStatus tick() override;
  void readThresholds();
  NodeStatus finish(NodeStatus result);
  size_t resolveThreshold(int threshold) const;

  int success_threshold_ = 1;
  int failure_threshold_ = 1;
  size_t success_count_ = 0;
  size_t failure_count_ = 0;
  std::vector<bool> finished_;
  bool read_parameter_from_ports_;
  static constexpr const char* THRESHOLD_SUCCESS = "success_threshold";
  static constexpr const char* THRESHOLD_FAILURE = "failure_threshold";
};

}  // namespace BT
