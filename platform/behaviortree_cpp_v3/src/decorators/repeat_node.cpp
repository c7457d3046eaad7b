/*
 * Repeat decorator that leaves round counting to child_rounds::tickRounds, as RetryNode does. It
 * passes repeat_count_ as the counter, num_cycles_ as the limit and SUCCESS as the child status
 * that continues the loop.
 */
#include "behaviortree_cpp_v3/decorators/repeat_node.h"

#include "child_rounds.h"

namespace BT {

RepeatNode::RepeatNode(const std::string& name, int NTries)
    : DecoratorNode(name, {}), num_cycles_(NTries), read_parameter_from_ports_(false) {
  setRegistrationID("Repeat");
}

RepeatNode::RepeatNode(const std::string& name, const NodeConfiguration& config)
    : DecoratorNode(name, config), read_parameter_from_ports_(true) {}

NodeStatus RepeatNode::tick() {
  // A configured node rereads NUM_CYCLES on every tick, not only when a run starts.
  if (read_parameter_from_ports_ && !getInput(NUM_CYCLES, num_cycles_)) {
    throw RuntimeError("Missing parameter [", NUM_CYCLES, "] in RepeatNode");
  }
  setStatus(NodeStatus::RUNNING);
  return child_rounds::tickRounds(*this, repeat_count_, num_cycles_, NodeStatus::SUCCESS);
}

void RepeatNode::halt() {
  // Clearing the count makes the next run start from round zero.
  repeat_count_ = 0;
  DecoratorNode::halt();
}

}  // namespace BT
