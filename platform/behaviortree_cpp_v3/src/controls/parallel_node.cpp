/*
 * Ticks every unfinished child on each tick and decides by counting successes and failures against
 * two thresholds. The thresholds come from the constructor arguments or, with the configuration
 * constructor, from the input ports on every tick. finished_ marks children that already
 * completed, so they are not ticked again and their stored status is reused. finish and halt clear
 * these marks and counters before halting the children.
 */
#include "behaviortree_cpp_v3/controls/parallel_node.h"

#include <algorithm>

namespace BT {

ParallelNode::ParallelNode(const std::string& name, int success_threshold, int failure_threshold)
    : ControlNode(name, {}),
      success_threshold_(success_threshold),
      failure_threshold_(failure_threshold),
      read_parameter_from_ports_(false) {
  setRegistrationID("Parallel");
}

ParallelNode::ParallelNode(const std::string& name, const NodeConfiguration& config)
    : ControlNode(name, config), read_parameter_from_ports_(true) {}

void ParallelNode::readThresholds() {
  // Both ports must be present; a missing one throws before any child is ticked.
  if (!getInput(THRESHOLD_SUCCESS, success_threshold_)) {
    throw RuntimeError("Missing parameter [", THRESHOLD_SUCCESS, "] in ParallelNode");
  }
  if (!getInput(THRESHOLD_FAILURE, failure_threshold_)) {
    throw RuntimeError("Missing parameter [", THRESHOLD_FAILURE, "] in ParallelNode");
  }
}

NodeStatus ParallelNode::tick() {
  if (read_parameter_from_ports_) {
    readThresholds();
  }
  const size_t children_count = children_nodes_.size();
  // Thresholds are resolved against the current child count first; for example, 2 children with a
  // success threshold of 3 throws.
  if (children_count < successThreshold()) {
    throw LogicError("Number of children is less than threshold. Can never succeed.");
  }
  if (children_count < failureThreshold()) {
    throw LogicError("Number of children is less than threshold. Can never fail.");
  }
  // resize keeps the existing marks and adds false only for new children, so the marks carry over
  // between ticks.
  finished_.resize(children_count, false);

  for (size_t index = 0; index < children_count; ++index) {
    TreeNode* child = children_nodes_[index];
    const bool already_finished = finished_[index];
    const NodeStatus child_status = already_finished ? child->status() : child->executeTick();
    switch (child_status) {
      case NodeStatus::SUCCESS:
        if (!already_finished) {
          finished_[index] = true;
          ++success_count_;
        }
        // Checked on every pass, including for children that finished earlier, so reaching the
        // threshold ends the tick at once and later children are not ticked.
        if (success_count_ == successThreshold()) {
          return finish(NodeStatus::SUCCESS);
        }
        break;
      case NodeStatus::FAILURE:
        if (!already_finished) {
          finished_[index] = true;
          ++failure_count_;
        }
        // Fails early once success is out of reach. With 5 children and a success threshold of 3,
        // the third failure gives 3 > 5 - 3, leaving too few children to succeed.
        if (failure_count_ > children_count - successThreshold() ||
            failure_count_ == failureThreshold()) {
          return finish(NodeStatus::FAILURE);
        }
        break;
      case NodeStatus::RUNNING:
        break;
      case NodeStatus::IDLE:
        throw LogicError("A child node must never return IDLE");
    }
  }
  return NodeStatus::RUNNING;
}

NodeStatus ParallelNode::finish(NodeStatus result) {
  std::fill(finished_.begin(), finished_.end(), false);
  success_count_ = 0;
  failure_count_ = 0;
  haltChildren();
  return result;
}

void ParallelNode::halt() {
  std::fill(finished_.begin(), finished_.end(), false);
  success_count_ = 0;
  failure_count_ = 0;
  ControlNode::halt();
}

// Negative values count back from the child count: with 4 children, -1 gives 4 (all of them) and
// -2 gives 3. Values of -5 or less clamp to 0.
size_t ParallelNode::resolveThreshold(int threshold) const {
  if (threshold >= 0) {
    return static_cast<size_t>(threshold);
  }
  const long counted_from_end = static_cast<long>(children_nodes_.size()) + threshold + 1;
  return static_cast<size_t>(std::max(counted_from_end, 0L));
}

size_t ParallelNode::successThreshold() const {
  return resolveThreshold(success_threshold_);
}

size_t ParallelNode::failureThreshold() const {
  return resolveThreshold(failure_threshold_);
}

void ParallelNode::setSuccessThreshold(int threshold) {
  success_threshold_ = threshold;
}

void ParallelNode::setFailureThreshold(int threshold) {
  failure_threshold_ = threshold;
}

}  // namespace BT
