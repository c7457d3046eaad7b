// "ActionProbe": the action-client template with hooks that only record what they saw, so the
// template's protocol can be checked through the blackboard of a tree built by the engine.
//   probe_feedbacks (text)  one letter per on_wait_for_result: T / F (is_success) or - (none)
//   probe_halts (int)       on_halt calls
//   probe_outcome (text)    "success", "aborted" or "cancelled", the hook last called
//   probe_had_result (bool) whether that hook had a result message to read
//   probe_result_code (int) the code of the result that hook read (0: none has arrived)
// The execution time limit comes in milliseconds from `exec_timeout_ms`; `path_updated` true
// asks for a re-send.
#include <memory>
#include <string>

#include "register_action_node.hpp"
#include "velmora_bt_action_node.hpp"
#include "velmora_nav_protocol/action/controller.hpp"

namespace {

using velmora_nav_protocol::action::Controller;

class ActionProbe : public behavior_tree::BtActionNode<Controller> {
 public:
  ActionProbe(const std::string& name, const std::string& action_name,
              const BT::NodeConfiguration& conf)
      : BtActionNode<Controller>(name, action_name, conf) {}

  static BT::PortsList providedPorts() {
    return providedCommonPorts({BT::InputPort<int>("exec_timeout_ms", 0, "")});
  }

  void on_tick() override {
    int limit_ms = 0;
    getInput("exec_timeout_ms", limit_ms);
    exec_timeout_ms_ = limit_ms;
    resend_if_path_updated();
  }

  void on_wait_for_result(std::shared_ptr<const Controller::Feedback> feedback) override {
    const char* seen = !feedback ? "-" : feedback->is_success ? "T" : "F";
    std::string trace;
    config().blackboard->get("probe_feedbacks", trace);
    config().blackboard->set<std::string>("probe_feedbacks", trace + seen);
  }

  BT::NodeStatus on_success() override { return record("success", BT::NodeStatus::SUCCESS); }
  BT::NodeStatus on_aborted() override { return record("aborted", BT::NodeStatus::FAILURE); }
  BT::NodeStatus on_cancelled() override { return record("cancelled", BT::NodeStatus::SUCCESS); }

  void on_halt() override {
    int halts = 0;
    config().blackboard->get("probe_halts", halts);
    config().blackboard->set<int>("probe_halts", halts + 1);
  }

 private:
  BT::NodeStatus record(const std::string& outcome, BT::NodeStatus status) {
    config().blackboard->set<std::string>("probe_outcome", outcome);
    config().blackboard->set<bool>("probe_had_result", last_result_.result != nullptr);
    config().blackboard->set<int>("probe_result_code", static_cast<int>(last_result_.code));
    return status;
  }
};

}  // namespace

BT_REGISTER_NODES(factory) {
  behavior_tree::registerActionClientNode<ActionProbe>(factory, "ActionProbe", "probe_server");
}
