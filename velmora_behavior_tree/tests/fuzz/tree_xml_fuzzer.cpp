// Fuzz target: tree XML through the engine, with the builtin nodes and every plugin that builds
// without a ROS 2 server. A tree that builds is ticked a few times and halted, so faults that
// only show once nodes run are found as well as those of parsing and building.
//
// Any std::exception out of building or ticking is a clear error and a fine outcome, except
// std::bad_alloc: that is memory running out, a fault like crashes and hangs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/blackboard.h"
#include "behaviortree_cpp_v3/control_node.h"
#include "behaviortree_cpp_v3/decorator_node.h"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "velmora_behavior_tree_engine.hpp"

namespace {

#ifndef VELMORA_FUZZ_PLUGINS
#error "VELMORA_FUZZ_PLUGINS, the plugins to load, comes from tests/fuzz/CMakeLists.txt"
#endif

// The serverless plugins, as tests/fuzz/CMakeLists.txt lists them.
const std::vector<std::string> kServerlessPlugins = {VELMORA_FUZZ_PLUGINS};

constexpr int kTicksPerTree = 3;

// Repeat and RetryUntilSuccessful loop inside one tick for as many rounds as the tree asks
// (without end for -1), and so does RecoveryRunningNode for its retry budget. Such a loop is
// the tree's own request, not a fault: the rounds one tick may run are capped, and a tick that
// reaches the cap is stopped with LoopCapReached.
constexpr long kLoopRoundsPerTick = 10000;

struct LoopCapReached : std::exception {
  const char* what() const noexcept override { return "loop rounds per tick capped"; }
};

class LoopCap {
 public:
  explicit LoopCap(const BT::Tree& tree) {
    for (const BT::TreeNode::Ptr& node : tree.nodes) {
      if (loopsByRequest(*node)) {
        watchChildren(*node);
      }
    }
  }

  void arm() {
    rounds_ = 0;
    armed_ = true;
  }
  void disarm() { armed_ = false; }

 private:
  static bool loopsByRequest(const BT::TreeNode& node) {
    const std::string& type = node.registrationName();
    return type == "Repeat" || type == "RetryUntilSuccessful" || type == "RecoveryRunningNode";
  }

  void watchChildren(const BT::TreeNode& node) {
    std::vector<const BT::TreeNode*> children;
    if (const auto* decorator = dynamic_cast<const BT::DecoratorNode*>(&node)) {
      children.push_back(decorator->child());
    } else if (const auto* control = dynamic_cast<const BT::ControlNode*>(&node)) {
      children.assign(control->children().begin(), control->children().end());
    }
    for (const BT::TreeNode* child : children) {
      if (child == nullptr) {
        continue;
      }
      subscriptions_.push_back(const_cast<BT::TreeNode*>(child)->subscribeToStatusChange(
          [this](BT::TimePoint, const BT::TreeNode&, BT::NodeStatus, BT::NodeStatus now) {
            countRound(now);
          }));
    }
  }

  void countRound(BT::NodeStatus now) {
    const bool finished = now == BT::NodeStatus::SUCCESS || now == BT::NodeStatus::FAILURE;
    if (armed_ && finished && ++rounds_ > kLoopRoundsPerTick) {
      armed_ = false;
      throw LoopCapReached();
    }
  }

  std::vector<BT::TreeNode::StatusChangeSubscriber> subscriptions_;
  long rounds_ = 0;
  bool armed_ = false;
};

// The entries the serverless nodes read straight from the blackboard, so that their ticks get
// past the first lookup.
BT::Blackboard::Ptr makeBlackboard() {
  auto blackboard = BT::Blackboard::create();
  geometry_msgs::msg::PoseStamped pose;
  pose.pose.position.x = 1.0;
  pose.pose.orientation.w = 1.0;
  blackboard->set("controller_success", false);
  blackboard->set("path_updated", true);
  blackboard->set("run_mode", 0);
  blackboard->set("start_pose", pose);
  blackboard->set("current_goal", pose);
  blackboard->set("goal_poses", std::vector<geometry_msgs::msg::PoseStamped>{pose});
  return blackboard;
}

behavior_tree::BehaviorTreeEngine& engine() {
  static behavior_tree::BehaviorTreeEngine instance(kServerlessPlugins);
  return instance;
}

void tickAFewTimes(BT::Tree& tree) {
  LoopCap cap(tree);
  try {
    for (int tick = 0; tick < kTicksPerTree; ++tick) {
      cap.arm();
      const BT::NodeStatus status = tree.tickRoot();
      cap.disarm();
      if (status != BT::NodeStatus::RUNNING) {
        break;
      }
    }
  } catch (const LoopCapReached&) {
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
  }
  cap.disarm();
  tree.haltTree();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // Nodes log on every tick; the fuzzer's own report is the output that matters.
  setenv("SPDLOG_STDOUT", "false", 1);
  setenv("SPDLOG_SYSTEMD", "false", 1);
  engine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  BT::Tree tree;
  try {
    tree = engine().createTreeFromText(xml, makeBlackboard());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return 0;
  }
  tickAFewTimes(tree);
  return 0;
}
