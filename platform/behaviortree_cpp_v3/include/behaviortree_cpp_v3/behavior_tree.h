/*
 * Gathers the headers of the built-in action, condition, control and decorator nodes and adds
 * helpers that work on a tree of TreeNode pointers. The visitors, the printer and the status
 * snapshot each start from a given root, and getType maps a node class to its NodeType at compile
 * time.
 */
#pragma once

#include <functional>
#include <iostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/actions/always_failure_node.h"
#include "behaviortree_cpp_v3/actions/always_success_node.h"
#include "behaviortree_cpp_v3/actions/set_blackboard_node.h"
#include "behaviortree_cpp_v3/condition_node.h"
#include "behaviortree_cpp_v3/controls/fallback_node.h"
#include "behaviortree_cpp_v3/controls/if_then_else_node.h"
#include "behaviortree_cpp_v3/controls/parallel_node.h"
#include "behaviortree_cpp_v3/controls/reactive_fallback.h"
#include "behaviortree_cpp_v3/controls/reactive_sequence.h"
#include "behaviortree_cpp_v3/controls/sequence_node.h"
#include "behaviortree_cpp_v3/controls/sequence_star_node.h"
#include "behaviortree_cpp_v3/controls/switch_node.h"
#include "behaviortree_cpp_v3/controls/while_do_else_node.h"
#include "behaviortree_cpp_v3/decorators/blackboard_precondition.h"
#include "behaviortree_cpp_v3/decorators/delay_node.h"
#include "behaviortree_cpp_v3/decorators/force_failure_node.h"
#include "behaviortree_cpp_v3/decorators/force_success_node.h"
#include "behaviortree_cpp_v3/decorators/inverter_node.h"
#include "behaviortree_cpp_v3/decorators/keep_running_until_failure_node.h"
#include "behaviortree_cpp_v3/decorators/repeat_node.h"
#include "behaviortree_cpp_v3/decorators/retry_node.h"
#include "behaviortree_cpp_v3/decorators/subtree_node.h"
#include "behaviortree_cpp_v3/decorators/timeout_node.h"

namespace BT {

// Visits `root`, then the children of a control node in order, or the child
// of a decorator (subtrees included), depth first.
void applyRecursiveVisitor(const TreeNode* root_node,
                           const std::function<void(const TreeNode*)>& visitor);
// Same walk over a mutable tree, so the visitor may change the nodes it is given.
void applyRecursiveVisitor(TreeNode* root_node, const std::function<void(TreeNode*)>& visitor);

// One line per node, its name indented by depth, between two dashed lines.
void printTreeRecursively(const TreeNode* root_node, std::ostream& stream = std::cout);

using SerializedTreeStatus = std::vector<std::pair<uint16_t, uint8_t>>;

// (UID, status) of every node in visitor order.
void buildSerializedStatusSnapshot(TreeNode* root_node, SerializedTreeStatus& serialized_buffer);

// The tests run top to bottom and the first matching base wins, so a subtree class that also
// derived from DecoratorNode would still report SUBTREE because that test comes first.
template <typename T>
inline NodeType getType() {
  if constexpr (std::is_base_of_v<ActionNodeBase, T>) {
    return NodeType::ACTION;
  } else if constexpr (std::is_base_of_v<ConditionNode, T>) {
    return NodeType::CONDITION;
  } else if constexpr (std::is_base_of_v<SubtreeNode, T> || std::is_base_of_v<SubtreePlusNode, T>) {
    return NodeType::SUBTREE;
  } else if constexpr (std::is_base_of_v<DecoratorNode, T>) {
    return NodeType::DECORATOR;
  } else if constexpr (std::is_base_of_v<ControlNode, T>) {
    return NodeType::CONTROL;
  } else {
    // A class with none of these bases, for example one derived only from TreeNode, still compiles
    // but reports UNDEFINED.
    return NodeType::UNDEFINED;
  }
}

}  // namespace BT
