#include <cstdint>
#include <optional>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/control_node.h"
#include "logger.hpp"

namespace behavior_tree {

// Runs a task (child 0) and, when it fails, a recovery (child 1) before trying the task again.
// - task SUCCESS: SUCCESS; counters reset.
// - task FAILURE with budget left: the recovery is ticked in the same tick.
// - task FAILURE with the budget spent: FAILURE; counters reset.
// - task RUNNING: RUNNING; a true `controller_success` renews the whole budget.
// - recovery SUCCESS: the retry count grows and the task is ticked again in the same tick.
// - recovery FAILURE: FAILURE at once, whatever budget is left; RUNNING: RUNNING.
// - halt: children halted, node IDLE, next tick starts from the task with a full budget.
class RecoveryRunningNode : public BT::ControlNode {
 public:
  RecoveryRunningNode(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ControlNode(name, config) {
    // Read once: a budget bound to the blackboard counts as it stood when the tree was built, and
    // an unreadable value leaves the budget at 1.
    if (const auto budget = getInput<int>("number_of_retries")) {
      number_of_retries_ = checkedBudget(budget.value());
    }
  }

  static BT::PortsList providedPorts() {
    return {BT::InputPort<int>("number_of_retries", 1, "Number of retries")};
  }

  void halt() override {
    BT::ControlNode::halt();
    // The library's ControlNode::halt leaves the node's own status alone.
    setStatus(BT::NodeStatus::IDLE);
    active_child_ = 0;
    retry_count_ = 0;
  }

 private:
  static constexpr std::uint32_t kTaskChild = 0;
  static constexpr std::uint32_t kRecoveryChild = 1;
  static constexpr std::uint32_t kChildCount = 2;
  // Streaks of recoveries longer than this are logged; only budgets above it get that far.
  static constexpr std::uint32_t kLoggedRetryCount = 35;

  BT::NodeStatus tick() override {
    if (childrenCount() != kChildCount) {
      throw BT::BehaviorTreeException("Recovery Node '", name(), "' must only have 2 children.");
    }
    setStatus(BT::NodeStatus::RUNNING);

    while (active_child_ < kChildCount && retry_count_ <= number_of_retries_) {
      const BT::NodeStatus child_status = children_nodes_[active_child_]->executeTick();
      if (retry_count_ > kLoggedRetryCount) {
        LOG_INFO("retry_count_={}", retry_count_);
      }
      const std::optional<BT::NodeStatus> result =
          active_child_ == kTaskChild ? onTaskStatus(child_status) : onRecoveryStatus(child_status);
      if (result) {
        return *result;
      }
    }
    halt();
    return BT::NodeStatus::FAILURE;
  }

  // Each handler returns the node's result, or nothing to tick the other child in the same tick.
  std::optional<BT::NodeStatus> onTaskStatus(BT::NodeStatus status) {
    switch (status) {
      case BT::NodeStatus::SUCCESS:
        return finish(BT::NodeStatus::SUCCESS);
      case BT::NodeStatus::FAILURE:
        if (retry_count_ < number_of_retries_) {
          haltChild(kTaskChild);
          active_child_ = kRecoveryChild;
          return std::nullopt;
        }
        return finish(BT::NodeStatus::FAILURE);
      case BT::NodeStatus::RUNNING:
        if (config().blackboard->get<bool>("controller_success")) {
          retry_count_ = 0;
        }
        return BT::NodeStatus::RUNNING;
      default:
        throw BT::LogicError("A child node must never return IDLE");
    }
  }

  std::optional<BT::NodeStatus> onRecoveryStatus(BT::NodeStatus status) {
    switch (status) {
      case BT::NodeStatus::SUCCESS:
        haltChild(kRecoveryChild);
        active_child_ = kTaskChild;
        ++retry_count_;
        return std::nullopt;
      case BT::NodeStatus::FAILURE:
        return finish(BT::NodeStatus::FAILURE);
      case BT::NodeStatus::RUNNING:
        return BT::NodeStatus::RUNNING;
      default:
        throw BT::LogicError("A child node must never return IDLE");
    }
  }

  // A negative budget read as unsigned would let one tick retry for billions of rounds.
  std::uint32_t checkedBudget(int budget) const {
    if (budget < 0) {
      throw BT::RuntimeError("Recovery Node '", name(),
                             "': number_of_retries must be 0 or more, not ", std::to_string(budget),
                             ".");
    }
    return static_cast<std::uint32_t>(budget);
  }

  // Ending the node halts it, which also renews the budget for its next run.
  BT::NodeStatus finish(BT::NodeStatus result) {
    halt();
    return result;
  }

  std::uint32_t active_child_ = kTaskChild;
  std::uint32_t number_of_retries_ = 1;
  std::uint32_t retry_count_ = 0;
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  using behavior_tree::RecoveryRunningNode;
  factory.registerBuilder(BT::CreateManifest<RecoveryRunningNode>("RecoveryRunningNode"),
                          BT::CreateBuilder<RecoveryRunningNode>());
}
