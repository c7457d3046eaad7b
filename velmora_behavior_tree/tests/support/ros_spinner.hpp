// A node spun on its own thread, as a separate ROS 2 process would be.
#ifndef VELMORA_TEST_SUPPORT__ROS_SPINNER_HPP_
#define VELMORA_TEST_SUPPORT__ROS_SPINNER_HPP_

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "rclcpp/rclcpp.hpp"

namespace velmora::test {

// Owns a node, an executor that has the whole node, and the thread that spins it.
// Destruction (or stop()) cancels the spin and joins the thread before the node goes away.
class RosSpinner {
 public:
  explicit RosSpinner(const std::string& node_name)
      : RosSpinner(std::make_shared<rclcpp::Node>(node_name)) {}

  explicit RosSpinner(rclcpp::Node::SharedPtr node)
      : node_(std::move(node)),
        executor_(std::make_shared<rclcpp::executors::SingleThreadedExecutor>()) {
    executor_->add_node(node_);
    thread_ = std::thread([this]() { spin_until_stopped(); });
  }

  RosSpinner(const RosSpinner&) = delete;
  RosSpinner& operator=(const RosSpinner&) = delete;

  ~RosSpinner() { stop(); }

  void stop() {
    if (thread_.joinable()) {
      stop_requested_ = true;
      executor_->cancel();
      thread_.join();
    }
  }

  const rclcpp::Node::SharedPtr& node() const { return node_; }

 private:
  // spin_once in a loop rather than spin(): a cancel() that comes before spin() started would
  // be lost, while the flag is seen within one wait.
  void spin_until_stopped() {
    while (!stop_requested_) {
      if (rclcpp::ok()) {
        executor_->spin_once(std::chrono::milliseconds(50));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }

  std::atomic_bool stop_requested_{false};
  rclcpp::Node::SharedPtr node_;
  std::shared_ptr<rclcpp::executors::SingleThreadedExecutor> executor_;
  std::thread thread_;
};

}  // namespace velmora::test

#endif  // VELMORA_TEST_SUPPORT__ROS_SPINNER_HPP_
