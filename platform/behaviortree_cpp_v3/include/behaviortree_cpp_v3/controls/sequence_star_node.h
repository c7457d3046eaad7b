#pragma once

#include "behaviortree_cpp_v3/control_node.h"

namespace BT {

// A sequence that remembers where it failed.
// - Child RUNNING: RUNNING.
// - Child FAILURE: that child and the ones after it reset, FAILURE; the next
//   tick retries the failed child without re-running the ones before it.
// - Every child SUCCESS: every child reset, SUCCESS.
// - halt(): back to the first child, children reset.
class SequenceStarNode : public ControlNode {
 public:
  explicit SequenceStarNode(const std::string& name);
  ~SequenceStarNode() override = default;

  void halt() override;

 private:
  NodeStatus tick() override;

  size_t current_child_idx_ = 0;
};

}  // namespace BT
