#include "velmora_behavior_tree_engine.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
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

// Binds and listens on `port` the way the Groot publisher will (every IPv4 interface, address
// reuse on), then lets go of it. Returns 0 when that worked, else the errno of the failure.
int probeMonitorPort(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return errno;
  }
  const int reuse = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  int error = 0;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    error = errno;
  }
  ::close(fd);
  return error;
}

void requireBindableMonitorPort(uint16_t port) {
  if (const int error = probeMonitorPort(port)) {
    // Same text as the publisher's own bind failure ("Address already in use").
    throw std::system_error(error, std::generic_category());
  }
}

// An installed BehaviorTree.CPP divides by the rate (a zero kills the process) and, once it
// has claimed its one-publisher-per-process flag, never gives it back when a later check or
// bind fails: no monitor could be attached again. So everything the publisher would fail on
// is refused here, before it is built, with the publisher's own texts and in its order.
void checkMonitorArguments(uint16_t publisher_port, uint16_t server_port,
                           uint16_t max_msg_per_second, bool publisher_held) {
  if (max_msg_per_second == 0) {
    throw BT::LogicError("PublisherZMQ: max_msg_per_second must be greater than 0");
  }
  // The held publisher makes the construction fail on its flag first, which claims nothing.
  if (publisher_held) {
    return;
  }
  if (publisher_port == server_port) {
    throw BT::LogicError("The TCP ports of the publisher and the server must be different");
  }
  requireBindableMonitorPort(publisher_port);
  requireBindableMonitorPort(server_port);
}

// BehaviorTree.CPP resolves the folder of a tree file before it reads the file, and finds none
// in a bare file name ("tree.xml"): it fails without naming the file. "./tree.xml" names the
// same file in the working directory; every other path is used as given.
std::string withFolderPart(const std::string& file_path) {
  if (file_path.empty() || file_path.find('/') != std::string::npos) {
    return file_path;
  }
  return "./" + file_path;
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
  const std::string path = withFolderPart(file_path);
  detail::checkTreeFile(path, node_factory_);
  return node_factory_.createTreeFromFile(path, std::move(blackboard));
}

void BehaviorTreeEngine::addGrootMonitoring(BT::Tree* tree, uint16_t publisher_port,
                                            uint16_t server_port, uint16_t max_msg_per_second) {
  requireNonNull(tree, "the monitored tree");
  checkMonitorArguments(publisher_port, server_port, max_msg_per_second, zmq_publisher_ != nullptr);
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
