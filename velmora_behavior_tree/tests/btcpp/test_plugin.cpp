// A node plugin as the system writes them: an enum port with its own text
// conversion, registered through the exported entry point.
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace btcpp_test {

enum class Mode { Idle = 0, Clean = 1, Charge = 2 };

}  // namespace btcpp_test

namespace BT {

template <>
inline btcpp_test::Mode convertFromString<btcpp_test::Mode>(StringView text) {
  return static_cast<btcpp_test::Mode>(convertFromString<int>(text));
}

}  // namespace BT

namespace btcpp_test {

// - SUCCESS when port `mode` reads as Clean, FAILURE otherwise.
// - Writes the number it read to `echo`.
class ModeCheck : public BT::SyncActionNode {
 public:
  ModeCheck(const std::string& name, const BT::NodeConfiguration& config)
      : BT::SyncActionNode(name, config) {}

  static BT::PortsList providedPorts() {
    return {BT::InputPort<Mode>("mode", "the mode to check"), BT::OutputPort<int>("echo")};
  }

 private:
  BT::NodeStatus tick() override {
    Mode mode = Mode::Idle;
    getInput("mode", mode);
    setOutput("echo", static_cast<int>(mode));
    return mode == Mode::Clean ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
  }
};

}  // namespace btcpp_test

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<btcpp_test::ModeCheck>("ModeCheck");
}
