#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "behaviortree_cpp_v3/behavior_tree.h"
#include "behaviortree_cpp_v3/bt_factory.h"

namespace BT {

enum class TimestampType { absolute, relative };

// One status change in the monitor's wire form.
using SerializedTransition = std::array<uint8_t, 12>;

// Base of the loggers: receives the status changes of every node reachable
// from the root given at construction (nodes added later are not seen).
class StatusChangeLogger {
 public:
  explicit StatusChangeLogger(TreeNode* root_node);
  virtual ~StatusChangeLogger() = default;

  StatusChangeLogger(const StatusChangeLogger&) = delete;
  StatusChangeLogger& operator=(const StatusChangeLogger&) = delete;

  // `timestamp` is since the epoch (absolute) or since construction (relative).
  virtual void callback(BT::Duration timestamp, const TreeNode& node, NodeStatus prev_status,
                        NodeStatus status) = 0;

  virtual void flush() = 0;

  void setEnabled(bool enabled) { enabled_ = enabled; }
  void setTimestampType(TimestampType type) { type_ = type; }
  bool enabled() const { return enabled_; }
  // Transitions to IDLE are reported unless disabled here.
  bool showsTransitionToIdle() const { return show_transition_to_idle_; }
  void enableTransitionToIdle(bool enable) { show_transition_to_idle_ = enable; }

 private:
  void onStatusChange(TimePoint timestamp, const TreeNode& node, NodeStatus prev_status,
                      NodeStatus status);

  bool enabled_ = true;
  bool show_transition_to_idle_ = true;
  std::vector<TreeNode::StatusChangeSubscriber> subscribers_;
  TimestampType type_ = TimestampType::absolute;
  BT::TimePoint first_timestamp_;
};

inline StatusChangeLogger::StatusChangeLogger(TreeNode* root_node)
    : first_timestamp_(std::chrono::high_resolution_clock::now()) {
  applyRecursiveVisitor(root_node, [this](TreeNode* node) {
    subscribers_.push_back(node->subscribeToStatusChange(
        [this](TimePoint timestamp, const TreeNode& changed, NodeStatus prev, NodeStatus status) {
          onStatusChange(timestamp, changed, prev, status);
        }));
  });
}

inline void StatusChangeLogger::onStatusChange(TimePoint timestamp, const TreeNode& node,
                                               NodeStatus prev_status, NodeStatus status) {
  if (!enabled_ || (status == NodeStatus::IDLE && !show_transition_to_idle_)) {
    return;
  }
  const Duration since = type_ == TimestampType::absolute ? timestamp.time_since_epoch()
                                                          : timestamp - first_timestamp_;
  callback(since, node, prev_status, status);
}

}  // namespace BT
