#include "velmora_behavior_tree_engine.hpp"

#include <stdexcept>
#include <utility>

#include "behaviortree_cpp_v3/utils/shared_library.h"
#include "logger.hpp"
#include "rclcpp/rclcpp.hpp"
#include "tree_xml_check.hpp"

namespace behavior_tree {

std::string nodeStatusToString(BT::NodeStatus status) {
  switch (status) {
    case BT::NodeStatus::IDLE:
      return "IDLE";
    case BT::NodeStatus::RUNNING:
      return "RUNNING";
    case BT::NodeStatus::SUCCESS:
      return "SUCCESS";
    case BT::NodeStatus::FAILURE:
      return "FAILURE";
  }
  return "UNKNOWN";
}

namespace detail {

// Cycles start on a grid laid from the instant run() was entered. A late cycle is
// followed at once by the next one while it stays within one more period; beyond that
// the grid restarts from now instead of running cycles back to back to catch up.
CycleStep planNextCycle(std::chrono::steady_clock::time_point reference,
                        std::chrono::steady_clock::time_point now,
                        std::chrono::steady_clock::duration period) {
  if (now < reference) {
    return {period, reference + period};
  }
  const auto slot_end = reference + period;
  if (slot_end > now) {
    return {slot_end - now, slot_end};
  }
  const bool restart_grid = now - reference > 2 * period;
  return {std::chrono::steady_clock::duration::zero(), restart_grid ? now + period : slot_end};
}

}  // namespace detail

namespace {

template <typename Pointer>
void requireNonNull(const Pointer& pointer, const char* what) {
  if (!pointer) {
    throw std::invalid_argument(std::string("BehaviorTreeEngine: ") + what + " must not be null");
  }
}

}  // namespace

BehaviorTreeEngine::BehaviorTreeEngine(const std::vector<std::string>& plugin_names) {
  BT::SharedLibrary loader;
  for (const auto& name : plugin_names) {
    node_factory_.registerFromPlugin(loader.getOSName(name));
  }
}

// Member order makes the Groot publisher go before the factory.
BehaviorTreeEngine::~BehaviorTreeEngine() = default;

BT::Tree BehaviorTreeEngine::createTreeFromText(const std::string& xml_string,
                                                BT::Blackboard::Ptr blackboard) {
  detail::checkTreeText(xml_string, node_factory_);
  return node_factory_.createTreeFromText(xml_string, std::move(blackboard));
}

BT::Tree BehaviorTreeEngine::createTreeFromFile(const std::string& file_path,
                                                BT::Blackboard::Ptr blackboard) {
  detail::checkTreeFile(file_path, node_factory_);
  return node_factory_.createTreeFromFile(file_path, std::move(blackboard));
}

void BehaviorTreeEngine::addGrootMonitoring(BT::Tree* tree, uint16_t publisher_port,
                                            uint16_t server_port, uint16_t max_msg_per_second) {
  requireNonNull(tree, "the monitored tree");
  // Built aside first: a failed construction must leave the attached monitor in place.
  auto publisher =
      std::make_unique<BT::PublisherZMQ>(*tree, max_msg_per_second, publisher_port, server_port);
  zmq_publisher_ = std::move(publisher);
}

void BehaviorTreeEngine::resetGrootMonitor() {
  zmq_publisher_.reset();
}

void BehaviorTreeEngine::haltAllActions(BT::TreeNode* root_node) {
  if (root_node == nullptr) {
    return;
  }
  // The root first, so that controls stop their running children in their own way; then
  // every node, so that none is left holding a goal whatever status it reports.
  root_node->halt();
  BT::applyRecursiveVisitor(root_node, [](BT::TreeNode* node) { node->halt(); });
}

BtStatus BehaviorTreeEngine::run(BT::Tree* tree, std::function<TaskState(bool&)> cycle_callback,
                                 std::function<bool()> cancel_check,
                                 std::shared_ptr<std::atomic<bool>> stop_flag,
                                 std::shared_ptr<std::atomic<bool>> pause_flag,
                                 std::chrono::milliseconds /*loop_duration*/) {
  requireNonNull(tree, "the tree to run");
  requireNonNull(stop_flag, "stop_flag");
  requireNonNull(pause_flag, "pause_flag");

  auto reference = std::chrono::steady_clock::now();
  BT::NodeStatus result = BT::NodeStatus::RUNNING;

  while (rclcpp::ok() && result == BT::NodeStatus::RUNNING) {
    if (stop_flag->load()) {
      haltAllActions(tree->rootNode());
      return COMPLETED;
    }
    if (cancel_check()) {
      haltAllActions(tree->rootNode());
      LOG_INFO("[BehaviorTreeEngine::run] BtStatus::CANCELED");
      return CANCELED;
    }

    bool callback_flag = false;
    const TaskState task_state = cycle_callback(callback_flag);
    if (task_state == TASK_SUSPEND) {
      LOG_WARN("TaskState::TASK_SUSPEND");
      return COMPLETED;
    }
    if (task_state == TASK_FAILED) {
      LOG_ERROR("TaskState::TASK_FAILED");
      return RUN_FAILED;
    }

    if (!pause_flag->load()) {
      result = tree->tickRoot();
      if (result != BT::NodeStatus::RUNNING) {
        LOG_INFO("Result is {}", nodeStatusToString(result));
      }
    }

    const auto step = detail::planNextCycle(reference, std::chrono::steady_clock::now(),
                                            std::chrono::steady_clock::duration(kCyclePeriod));
    if (step.sleep > std::chrono::steady_clock::duration::zero()) {
      rclcpp::sleep_for(step.sleep);
    }
    reference = step.next_reference;
  }

  return result == BT::NodeStatus::SUCCESS ? COMPLETED : RUN_FAILED;
}

}  // namespace behavior_tree
