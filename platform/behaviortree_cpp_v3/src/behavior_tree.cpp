/*
 * Walks a node tree depth-first, each parent before its children. The walk goes through a
 * ControlNode's children in order and through a DecoratorNode's single child; every other node is
 * a leaf. The same walk serves visitors, an indented printout and a flat status snapshot.
 */
#include "behaviortree_cpp_v3/behavior_tree.h"

#include <string>

namespace BT {
namespace {

[[noreturn]] void throwNullChild() {
  throw LogicError("One of the children of a DecoratorNode or ControlNode is nullptr");
}

}  // namespace

// A null node, including a decorator's null child, throws LogicError.
void applyRecursiveVisitor(const TreeNode* node,
                           const std::function<void(const TreeNode*)>& visitor) {
  if (node == nullptr) {
    throwNullChild();
  }
  visitor(node);
  if (auto control = dynamic_cast<const ControlNode*>(node)) {
    for (const TreeNode* child : control->children()) {
      applyRecursiveVisitor(child, visitor);
    }
  } else if (auto decorator = dynamic_cast<const DecoratorNode*>(node)) {
    applyRecursiveVisitor(decorator->child(), visitor);
  }
}

void applyRecursiveVisitor(TreeNode* node, const std::function<void(TreeNode*)>& visitor) {
  if (node == nullptr) {
    throwNullChild();
  }
  visitor(node);
  if (auto control = dynamic_cast<ControlNode*>(node)) {
    for (TreeNode* child : control->children()) {
      applyRecursiveVisitor(child, visitor);
    }
  } else if (auto decorator = dynamic_cast<DecoratorNode*>(node)) {
    // Unlike the const walk, a decorator without a child is skipped here instead of throwing.
    if (decorator->child() != nullptr) {
      applyRecursiveVisitor(decorator->child(), visitor);
    }
  }
}

namespace {

void printNode(const TreeNode* node, unsigned indent, std::ostream& stream) {
  if (node == nullptr) {
    throwNullChild();
  }
  // Three spaces per level, so a grandchild of the root is indented by six.
  stream << std::string(indent * 3, ' ') << node->name() << std::endl;
  if (auto control = dynamic_cast<const ControlNode*>(node)) {
    for (const TreeNode* child : control->children()) {
      printNode(child, indent + 1, stream);
    }
  } else if (auto decorator = dynamic_cast<const DecoratorNode*>(node)) {
    printNode(decorator->child(), indent + 1, stream);
  }
}

}  // namespace

void printTreeRecursively(const TreeNode* root_node, std::ostream& stream) {
  stream << "----------------" << std::endl;
  printNode(root_node, 0, stream);
  stream << "----------------" << std::endl;
}

// The buffer is cleared, then gets one (UID, status) pair per node in visiting order. The cast
// selects the const walk, so a null child throws.
void buildSerializedStatusSnapshot(TreeNode* root_node, SerializedTreeStatus& serialized_buffer) {
  serialized_buffer.clear();
  applyRecursiveVisitor(static_cast<const TreeNode*>(root_node), [&](const TreeNode* node) {
    serialized_buffer.emplace_back(node->UID(), static_cast<uint8_t>(node->status()));
  });
}

}  // namespace BT
