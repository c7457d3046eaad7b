#include <cstddef>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/action_node.h"
#include "behaviortree_cpp_v3/bt_factory.h"

namespace velmora::testing {

// A leaf whose statuses come from its `script` port: a comma-separated list of IDLE, RUNNING,
// SUCCESS and FAILURE, one entry per tick; the last entry repeats once the list is used up.
// Every tick appends "<name>:<STATUS> " and every halt "<name>:halt " to the text entry
// `trace`, so a test sees which children ran, in which order, within one tick of the root.
class ScriptedChild : public BT::ActionNodeBase {
 public:
  ScriptedChild(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}

  static BT::PortsList providedPorts() {
    return {BT::InputPort<std::string>("script", "statuses returned by successive ticks")};
  }

  BT::NodeStatus tick() override {
    const BT::NodeStatus status = nextStatus();
    appendTrace(BT::toStr(status));
    return status;
  }

  void halt() override {
    appendTrace("halt");
    setStatus(BT::NodeStatus::IDLE);
  }

 private:
  BT::NodeStatus nextStatus() {
    std::string script;
    if (!getInput("script", script)) {
      throw BT::RuntimeError("Scripted node '", name(), "' needs a script");
    }
    const std::vector<BT::StringView> steps = BT::splitString(script, ',');
    if (steps.empty()) {
      throw BT::RuntimeError("Scripted node '", name(), "' has an empty script");
    }
    const std::size_t step = ticks_ < steps.size() ? ticks_ : steps.size() - 1;
    ++ticks_;
    return BT::convertFromString<BT::NodeStatus>(steps[step]);
  }

  void appendTrace(const std::string& event) {
    const BT::Blackboard::Ptr& blackboard = config().blackboard;
    std::string trace;
    blackboard->get("trace", trace);
    blackboard->set("trace", trace + name() + ":" + event + " ");
  }

  std::size_t ticks_ = 0;
};

}  // namespace velmora::testing

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<velmora::testing::ScriptedChild>("Scripted");
}
