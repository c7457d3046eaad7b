/*
 * Writes the value port into the blackboard entry named by output_key, either as literal text or
 * by copying another entry's value.
 */
#include "behaviortree_cpp_v3/actions/set_blackboard_node.h"

namespace BT {

NodeStatus SetBlackboard::tick() {
  std::string key;
  if (!getInput("output_key", key)) {
    throw RuntimeError("missing port [output_key]");
  }
  const std::string& value_text = config().input_ports.at("value");
  const Blackboard::Ptr& blackboard = config().blackboard;
  if (!isBlackboardPointer(value_text)) {
    blackboard->set(key, value_text);
    return NodeStatus::SUCCESS;
  }
  // getEntry searches only this blackboard's own entries, so the source must be local. A missing
  // destination is created with the source's port info before the copy.
  const auto source =
      blackboard->getEntry(static_cast<std::string>(stripBlackboardPointer(value_text)));
  if (!source) {
    throw RuntimeError("Can't find the port referred by [value]");
  }
  auto destination = blackboard->getEntry(key);
  if (!destination) {
    blackboard->createEntry(key, source->port_info);
    destination = blackboard->getEntry(key);
  }
  destination->value = source->value;
  return NodeStatus::SUCCESS;
}

}  // namespace BT
