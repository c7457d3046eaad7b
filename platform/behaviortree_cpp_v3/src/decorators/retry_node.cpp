/*
 * Retry decorator built like RepeatNode on child_rounds::tickRounds. It passes try_count_ as the
 * counter, max_attempts_ as the limit and FAILURE as the child status that continues the loop.
 */
#include "behaviortree_cpp_v3/decorators/retry_node.h"

#include "child_rounds.h"

namespace BT {

RetryNode::RetryNode(const std::string& name, int NTries)
    : DecoratorNode(name, {}), max_attempts_(NTries), read_parameter_from_ports_(false) {
  setRegistrationID("RetryUntilSuccessful");
}

RetryNode::RetryNode(const std::string& name, const NodeConfiguration& config)
    : DecoratorNode(name, config), read_parameter_from_ports_(true) {}

NodeStatus RetryNode::tick() {
  // A configured node rereads NUM_ATTEMPTS on every tick, so a port bound to the blackboard can
  // change the limit in the middle of a run.
  if (read_parameter_from_ports_ && !getInput(NUM_ATTEMPTS, max_attempts_)) {
    throw RuntimeError("Missing parameter [", NUM_ATTEMPTS, "] in RetryNode");
  }
  setStatus(NodeStatus::RUNNING);
  return child_rounds::tickRounds(*this, try_count_, max_attempts_, NodeStatus::FAILURE);
}

void RetryNode::halt() {
  try_count_ = 0;
  DecoratorNode::halt();
}

}  // namespace BT
