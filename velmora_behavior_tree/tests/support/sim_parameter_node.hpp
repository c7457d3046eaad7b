// A remote node with declared parameters, spun on its own thread; its standard parameter
// services answer SyncParametersClient / AsyncParametersClient.
//   velmora::test::SimParameterNode remote("controller_server");
//   remote.declare("max_speed", rclcpp::ParameterValue(0.5));
//   remote.refuse("max_speed", "speed locked by safety");   // set-callback refuses with reason
//   remote.delay_answers(std::chrono::milliseconds(300));    // slower than a client's time-out
//   EXPECT_EQ(remote.node()->get_parameter("max_speed").as_double(), 0.5);
#ifndef VELMORA_TEST_SUPPORT__SIM_PARAMETER_NODE_HPP_
#define VELMORA_TEST_SUPPORT__SIM_PARAMETER_NODE_HPP_

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "ros_spinner.hpp"

namespace velmora::test {

class SimParameterNode {
 public:
  explicit SimParameterNode(const std::string& node_name);
  ~SimParameterNode();
  SimParameterNode(const SimParameterNode&) = delete;
  SimParameterNode& operator=(const SimParameterNode&) = delete;

  void declare(const std::string& name, const rclcpp::ParameterValue& value);
  // Every later set of name is refused with reason (an empty reason accepts again).
  void refuse(const std::string& name, const std::string& reason);
  // Each set waits this long before it is answered (holding the node's thread).
  void delay_answers(std::chrono::milliseconds delay);
  // Parameters whose set was accepted, in order.
  std::vector<rclcpp::Parameter> accepted_sets() const;

  const rclcpp::Node::SharedPtr& node() const { return spinner_.node(); }

 private:
  rcl_interfaces::msg::SetParametersResult on_set(const std::vector<rclcpp::Parameter>& parameters);

  RosSpinner spinner_;
  rclcpp::Node::OnSetParametersCallbackHandle::SharedPtr callback_handle_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> refusals_;
  std::chrono::milliseconds delay_{0};
  std::vector<rclcpp::Parameter> accepted_;
};

}  // namespace velmora::test

#endif  // VELMORA_TEST_SUPPORT__SIM_PARAMETER_NODE_HPP_
