#pragma once

#include <deque>
#include <map>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace btcpp_test {

// What a scripted leaf returns tick after tick, and what happened to it.
struct LeafScript {
  std::deque<BT::NodeStatus> results;
  BT::NodeStatus when_script_ends = BT::NodeStatus::SUCCESS;
  int ticks = 0;
  int halts = 0;
};

// A leaf that plays its script: the status of each tick, RUNNING included.
class ScriptedLeaf : public BT::ActionNodeBase {
 public:
  ScriptedLeaf(const std::string& name, LeafScript& script)
      : BT::ActionNodeBase(name, {}), script_(script) {}

  void halt() override { ++script_.halts; }

 private:
  BT::NodeStatus tick() override {
    ++script_.ticks;
    if (script_.results.empty()) {
      return script_.when_script_ends;
    }
    const BT::NodeStatus result = script_.results.front();
    script_.results.pop_front();
    return result;
  }

  LeafScript& script_;
};

// A factory where <Leaf name="x"/> plays scripts["x"].
class ScriptedTreeFixture {
 public:
  ScriptedTreeFixture() {
    factory.registerBuilder(BT::TreeNodeManifest{BT::NodeType::ACTION, "Leaf", {}, {}},
                            [this](const std::string& name, const BT::NodeConfiguration&) {
                              return std::make_unique<ScriptedLeaf>(name, scripts[name]);
                            });
  }

  BT::Tree build(const std::string& main_tree_body) {
    return factory.createTreeFromText(
        "<root main_tree_to_execute=\"Main\"><BehaviorTree ID=\"Main\">" + main_tree_body +
        "</BehaviorTree></root>");
  }

  // Declared before the factory: the builders refer to the scripts.
  std::map<std::string, LeafScript> scripts;
  BT::BehaviorTreeFactory factory;
};

}  // namespace btcpp_test
