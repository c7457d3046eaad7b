// An action server that the test drives by hand, for cases where the order of events that reach
// the client matters: every goal is accepted and runs until the test publishes feedback or
// ends it through the goal's handle. How a cancel request is answered is the test's choice
// (answer_cancels()): by default it is accepted and leaves the goal CANCELING until the test
// calls canceled(). What the test publishes reaches a client some time later, as through any
// middleware (see awaitDelivery()); what the server sends from inside one of its callbacks goes
// out in the order it is sent, which is what the cancel answers below rely on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "rclcpp_action/rclcpp_action.hpp"
#include "ros_spinner.hpp"

namespace velmora::testing {

// What the server does with a cancel request, and so which answers a cancelling client has
// queued, in which order, by the time the cancel's own answer reaches it.
enum class CancelAnswer {
  // Accepted; the goal stays CANCELING. Only the cancel's answer goes out.
  kAcceptAndKeepRunning,
  // Accepted, and the goal ends CANCELED with the default result before the cancel's answer
  // goes out: the server lets go of the goal's handle inside the cancel callback, and
  // rclcpp_action ends a still active goal whose last handle is released, as soon as the cancel
  // callback is done and before it answers. The test must not hold that goal's handle then.
  kAcceptAndEndCanceledFirst,
  // The goal ends ABORTED with the result given to answer_cancels() inside the cancel
  // callback, and the cancel is refused: the result goes out before the refusal.
  kAbortAndRefuse,
  // The cancel request is left unanswered until release_cancel_requests().
  kHold,
};

template <typename ActionT>
class ManualActionServer {
 public:
  using GoalHandle = rclcpp_action::ServerGoalHandle<ActionT>;
  using Result = typename ActionT::Result;

  explicit ManualActionServer(const std::string& action_name) : spinner_("manual_" + action_name) {
    server_ = rclcpp_action::create_server<ActionT>(
        spinner_.node(), action_name,
        [this](const rclcpp_action::GoalUUID&, std::shared_ptr<const typename ActionT::Goal>) {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [this]() { return !holding_requests_; });
          return rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE;
        },
        [this](std::shared_ptr<GoalHandle> handle) { return answer_cancel(*handle); },
        [this](std::shared_ptr<GoalHandle> handle) {
          std::lock_guard<std::mutex> lock(mutex_);
          handles_.push_back(handle);
          changed_.notify_all();
        });
  }

  ~ManualActionServer() {
    release_goal_requests();
    release_cancel_requests();
    spinner_.stop();
    server_.reset();
  }

  ManualActionServer(const ManualActionServer&) = delete;
  ManualActionServer& operator=(const ManualActionServer&) = delete;

  // The handle of the index-th accepted goal (0 first), or null if it does not come in time (or
  // the server let go of it).
  std::shared_ptr<GoalHandle> goal(size_t index,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&]() { return handles_.size() > index; });
    return handles_.size() > index ? handles_[index] : nullptr;
  }

  // Waits until `count` cancel requests have reached the server.
  bool wait_for_cancel_requests(size_t count,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&]() { return cancel_requests_ >= count; });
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

  // How cancel requests that arrive from now on are answered; `abort_result` is the result of
  // CancelAnswer::kAbortAndRefuse.
  void answer_cancels(CancelAnswer answer, Result abort_result = Result()) {
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_answer_ = answer;
    abort_result_ = std::move(abort_result);
    changed_.notify_all();
  }

  // Lets cancel requests held by CancelAnswer::kHold be answered (accepted, the goal stays
  // CANCELING), and answers the ones that come later the same way.
  void release_cancel_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancel_answer_ == CancelAnswer::kHold) {
      cancel_answer_ = CancelAnswer::kAcceptAndKeepRunning;
    }
    changed_.notify_all();
  }

  size_t cancel_requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancel_requests_;
  }

  size_t goal_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.size();
  }

  const rclcpp::Node::SharedPtr& node() const { return spinner_.node(); }

 private:
  rclcpp_action::CancelResponse answer_cancel(GoalHandle& handle) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++cancel_requests_;
    changed_.notify_all();
    changed_.wait(lock, [this]() { return cancel_answer_ != CancelAnswer::kHold; });
    switch (cancel_answer_) {
      case CancelAnswer::kAcceptAndEndCanceledFirst:
        forget(handle);
        return rclcpp_action::CancelResponse::ACCEPT;
      case CancelAnswer::kAbortAndRefuse:
        handle.abort(std::make_shared<Result>(abort_result_));
        return rclcpp_action::CancelResponse::REJECT;
      default:
        return rclcpp_action::CancelResponse::ACCEPT;
    }
  }

  // Drops the server's own reference to a goal's handle; goal() answers null for it from now on.
  void forget(const GoalHandle& handle) {
    for (auto& kept : handles_) {
      if (kept && kept->get_goal_id() == handle.get_goal_id()) {
        kept.reset();
      }
    }
  }

  velmora::test::RosSpinner spinner_;
  typename rclcpp_action::Server<ActionT>::SharedPtr server_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_requests_ = false;
  CancelAnswer cancel_answer_ = CancelAnswer::kAcceptAndKeepRunning;
  Result abort_result_{};
  size_t cancel_requests_ = 0;
  std::vector<std::shared_ptr<GoalHandle>> handles_;
};

}  // namespace velmora::testing
