// Links the installed engine, loads three plugins by bare name (found beside the engine
// without LD_LIBRARY_PATH) and runs a small tree. Exits 0 only when run() completed and
// the tree's write reached the blackboard.
#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "geometry_msgs/msg/pose_stamped.hpp"
#include "rclcpp/rclcpp.hpp"
#include "run_mode.hpp"
#include "velmora_behavior_tree_engine.hpp"
#include "velmora_bt_action_node.hpp"

namespace {

// SetRunMode turns CLEAN into NAVIGATION; IsNavigate succeeds only on NAVIGATION.
constexpr char kTree[] = R"(
<root main_tree_to_execute="MainTree">
  <BehaviorTree ID="MainTree">
    <DependentNode>
      <SetRunMode run_mode="navigation"/>
      <IsNavigate run_mode="{run_mode}"/>
    </DependentNode>
  </BehaviorTree>
</root>)";

int runTree() {
  auto node = std::make_shared<rclcpp::Node>("install_consumer");
  auto blackboard = BT::Blackboard::create();
  blackboard->set<rclcpp::Node::SharedPtr>("node", node);
  blackboard->set<std::chrono::milliseconds>("server_timeout", std::chrono::milliseconds(100));
  blackboard->set<std::chrono::milliseconds>("bt_loop_duration", std::chrono::milliseconds(10));
  geometry_msgs::msg::PoseStamped goal;
  goal.header.frame_id = "map";
  blackboard->set<geometry_msgs::msg::PoseStamped>("current_goal", goal);
  blackboard->set<int>("run_mode", CLEAN);

  behavior_tree::BehaviorTreeEngine engine(
      {"plugin_set_run_mode", "plugin_cond_navigate", "plugin_dependent"});
  BT::Tree tree = engine.createTreeFromText(kTree, blackboard);
  const auto stop = std::make_shared<std::atomic<bool>>(false);
  const auto pause = std::make_shared<std::atomic<bool>>(false);
  const behavior_tree::BtStatus status = engine.run(
      &tree, [](bool&) { return TASK_RUNNING; }, [] { return false; }, stop, pause);
  const int run_mode = blackboard->get<int>("run_mode");
  std::cout << "run returned " << status << ", run_mode " << run_mode << std::endl;
  return status == behavior_tree::COMPLETED && run_mode == NAVIGATION ? 0 : 1;
}

}  // namespace

int main() {
  rclcpp::init(0, nullptr);
  int exit_code = 1;
  try {
    exit_code = runTree();
  } catch (const std::exception& error) {
    std::cerr << "install_consumer: " << error.what() << std::endl;
  }
  rclcpp::shutdown();
  return exit_code;
}
