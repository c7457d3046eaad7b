/*
 * Owns the nodes and blackboards of one built tree, with nodes[0] as the root. It ticks the root,
 * sleeps on a wake-up signal shared with every node, and halts every node before its nodes are
 * destroyed or replaced.
 */
#include <iostream>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace BT {

// The new tree starts empty, so the assignment's halt finds no root and does nothing.
Tree::Tree(Tree&& other) noexcept {
  *this = std::move(other);
}

Tree& Tree::operator=(Tree&& other) noexcept {
  if (this != &other) {
    // The nodes replaced here are destroyed; halt them as destruction would.
    haltTreeOnDestruction();
    nodes = std::move(other.nodes);
    blackboard_stack = std::move(other.blackboard_stack);
    manifests = std::move(other.manifests);
    wake_up_ = other.wake_up_;
    // Emptied so that the moved-from tree's destructor has no nodes to halt.
    other.nodes.clear();
  }
  return *this;
}

Tree::~Tree() {
  haltTreeOnDestruction();
}

// An exception from halting must not leave a destructor, which would end the process.
void Tree::haltTreeOnDestruction() noexcept {
  try {
    haltTree();
  } catch (const std::exception& error) {
    std::cerr << "Tree: a node failed to halt while the tree was destroyed: " << error.what()
              << std::endl;
  }
}

void Tree::initialize() {
  wake_up_ = std::make_shared<WakeUpSignal>();
  for (const auto& node : nodes) {
    node->setWakeUpInstance(wake_up_);
  }
}

void Tree::haltTree() {
  TreeNode* root = rootNode();
  if (root == nullptr) {
    return;
  }
  // A well-written tree stops with its root; every node is halted anyway in
  // case one of them did not pass the halt on.
  root->halt();
  root->setStatus(NodeStatus::IDLE);
  applyRecursiveVisitor(root, [](TreeNode* node) {
    node->halt();
    node->setStatus(NodeStatus::IDLE);
  });
}

TreeNode* Tree::rootNode() const {
  return nodes.empty() ? nullptr : nodes.front().get();
}

NodeStatus Tree::tickRoot() {
  // A tree assembled without instantiateTree gets its wake-up signal on the first tick.
  if (!wake_up_) {
    initialize();
  }
  TreeNode* root = rootNode();
  if (root == nullptr) {
    throw RuntimeError("Empty Tree");
  }
  const NodeStatus result = root->executeTick();
  // A finished root goes back to IDLE so that the next tick starts a new run.
  if (StatusCompleted(result)) {
    root->setStatus(NodeStatus::IDLE);
  }
  return result;
}

NodeStatus Tree::tickRootWhileRunning(std::chrono::milliseconds sleep_time) {
  NodeStatus result = tickRoot();
  while (result == NodeStatus::RUNNING) {
    sleep(sleep_time);
    result = tickRoot();
  }
  return result;
}

void Tree::sleep(std::chrono::system_clock::duration timeout) {
  if (!wake_up_) {
    initialize();
  }
  wake_up_->waitFor(timeout);
}

Blackboard::Ptr Tree::rootBlackboard() {
  return blackboard_stack.empty() ? nullptr : blackboard_stack.front();
}

}  // namespace BT
