#include <string>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "run_mode.hpp"

namespace behavior_tree {

// Sets the blackboard entry `run_mode` (an int, fixed key) from a word.
// - "clean": writes CLEAN (1); "navigation": writes NAVIGATION (0), on every such tick.
// - Any other word, the empty text or an unreadable port: writes nothing.
// - Always SUCCESS. An entry `run_mode` declared with a type other than int makes the
//   write throw BT::LogicError out of the tick, leaving the entry as it was.
// - halt: status IDLE.
// Binding the port to `{run_mode}` itself cannot work: an int entry of that name makes
// the tree's creation fail, and a text one rejects the int written.
class SetRunMode : public BT::ActionNodeBase {
 public:
  SetRunMode(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}

  static BT::PortsList providedPorts() { return {BT::InputPort<std::string>("run_mode")}; }

  void halt() override { setStatus(BT::NodeStatus::IDLE); }

 private:
  BT::NodeStatus tick() override {
    std::string word;
    getInput("run_mode", word);
    if (word == "clean") {
      config().blackboard->set<int>("run_mode", CLEAN);
    } else if (word == "navigation") {
      config().blackboard->set<int>("run_mode", NAVIGATION);
    }
    return BT::NodeStatus::SUCCESS;
  }
};

}  // namespace behavior_tree

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::SetRunMode>("SetRunMode");
}
