// ScriptedAction: a leaf whose statuses a test writes into the tree.
// - Tick n returns the n-th entry of `script` (';'-separated RUNNING, SUCCESS or FAILURE);
//   once the script is used up, its last entry repeats.
// - An entry THROW makes that tick throw std::runtime_error "ScriptedAction: scripted failure".
// - Every tick and every halt is appended to the trace; halt leaves the node IDLE.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/bt_factory.h"
#include "trace.hpp"

namespace velmora::testing {

class ScriptedAction : public BT::ActionNodeBase {
 public:
  ScriptedAction(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}

  static BT::PortsList providedPorts() {
    return {BT::InputPort<std::string>("script", std::string("RUNNING"),
                                       "statuses of successive ticks, ';'-separated")};
  }

  BT::NodeStatus tick() override {
    appendTrace(*this, "tick");
    const std::string entry = nextEntry();
    if (entry == "THROW") {
      throw std::runtime_error("ScriptedAction: scripted failure");
    }
    return BT::convertFromString<BT::NodeStatus>(entry);
  }

  void halt() override {
    appendTrace(*this, "halt");
    setStatus(BT::NodeStatus::IDLE);
  }

 private:
  std::string nextEntry() {
    std::string script;
    getInput("script", script);
    std::vector<std::string> entries;
    for (const auto& piece : BT::splitString(script, ';')) {
      entries.emplace_back(piece.data(), piece.size());
    }
    if (entries.empty()) {
      throw std::runtime_error("ScriptedAction: empty script");
    }
    const std::size_t index = ticks_ < entries.size() ? ticks_ : entries.size() - 1;
    ++ticks_;
    return entries[index];
  }

  std::size_t ticks_ = 0;
};

}  // namespace velmora::testing

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<velmora::testing::ScriptedAction>("ScriptedAction");
}
