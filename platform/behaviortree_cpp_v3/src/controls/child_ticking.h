#pragma once

#include <vector>

#include "behaviortree_cpp_v3/control_node.h"

// Tick loops shared by the sequence-like and fallback-like controls, which
// differ only in the child status that lets them go on.
namespace BT::child_ticking {

// Ticks children from `index` on while they return `go_on`. Returns `go_on`
// when every child did, otherwise the first other status, with `index` at
// the child that returned it.
NodeStatus tickInOrder(const std::vector<TreeNode*>& children, size_t& index, NodeStatus go_on);

// Ticks every child from the first; a RUNNING child halts all the others.
// Returns RUNNING, `go_on` when every child returned it, or the first other
// status (every child reset then). `running_child` remembers the child that
// ran; `multiple_running_error` is thrown when another one runs, unless null.
NodeStatus tickReactively(ControlNode& control, NodeStatus go_on, int& running_child,
                          const char* multiple_running_error);

}  // namespace BT::child_ticking
