// An action server that the test drives by hand, for cases where the order of events that reach
// the client matters: every goal is accepted and runs until the test publishes feedback or
// ends it through the goal's handle; cancel requests are accepted and leave the goal CANCELING
// until the test calls canceled(). What the test publishes reaches a client some time later,
// as through any middleware (see awaitDelivery()).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "rclcpp_action/rclcpp_action.hpp"
#include "ros_spinner.hpp"

namespace velmora::testing {

template <typename ActionT>
class ManualActionServer {
 public:
  using GoalHandle = rclcpp_action::ServerGoalHandle<ActionT>;

  explicit ManualActionServer(const std::string& action_name) : spinner_("manual_" + action_name) {
    server_ = rclcpp_action::create_server<ActionT>(
        spinner_.node(), action_name,
        [this](const rclcpp_action::GoalUUID&, std::shared_ptr<const typename ActionT::Goal>) {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [this]() { return !holding_requests_; });
          return rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE;
        },
        [](std::shared_ptr<GoalHandle>) { return rclcpp_action::CancelResponse::ACCEPT; },
        [this](std::shared_ptr<GoalHandle> handle) {
          std::lock_guard<std::mutex> lock(mutex_);
          handles_.push_back(handle);
          changed_.notify_all();
        });
  }

  ~ManualActionServer() {
    release_goal_requests();
    spinner_.stop();
    server_.reset();
  }

  ManualActionServer(const ManualActionServer&) = delete;
  ManualActionServer& operator=(const ManualActionServer&) = delete;

  // The handle of the index-th accepted goal (0 first), or null if it does not come in time.
  std::shared_ptr<GoalHandle> goal(size_t index,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&]() { return handles_.size() > index; });
    return handles_.size() > index ? handles_[index] : nullptr;
  }

  // Goal requests that arrive from now on stay unanswered until release_goal_requests().
  void hold_goal_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_requests_ = true;
  }

  void release_goal_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_requests_ = false;
    changed_.notify_all();
  }

  size_t goal_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.size();
  }

  const rclcpp::Node::SharedPtr& node() const { return spinner_.node(); }

 private:
  velmora::test::RosSpinner spinner_;
  typename rclcpp_action::Server<ActionT>::SharedPtr server_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_requests_ = false;
  std::vector<std::shared_ptr<GoalHandle>> handles_;
};

}  // namespace velmora::testing
