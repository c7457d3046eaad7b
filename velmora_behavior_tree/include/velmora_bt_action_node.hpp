// Behaviour-tree action node that drives one ROS 2 action across ticks.
//
// - First tick out of IDLE: on_tick() fills goal_msg_, the goal is sent, and the tick already
//   waits up to one slice (bt_loop_duration_) for the server's acceptance.
// - While the acceptance is awaited: RUNNING; the whole wait is bounded by server_timeout_,
//   after which the node logs and fails (the goal is not cancelled). A rejection fails too.
// - While the accepted goal runs: RUNNING; on_wait_for_result() sees the latest feedback once;
//   resend_requested_ re-sends goal_msg_ as soon as the goal is ACCEPTED or EXECUTING.
// - exec_timeout_ms_ > 0 and exceeded without a result: the goal is cancelled through halt(),
//   and on_aborted() decides the status. The node has given up on that goal: a result of it
//   that comes in while halt() waits for the cancel is not taken, so on_aborted() sees the
//   result the node held before (or none), whichever answer the server sends first.
// - Result SUCCEEDED / ABORTED / CANCELED: on_success() / on_aborted() / on_cancelled() decide.
// - halt(): cancels a running goal (waiting at most server_timeout_), on_halt(), IDLE.
// - Ticked again without a halt or reset after a failure that left no goal handle (a rejection,
//   the execution time-out, an unanswered first goal): FAILURE, without sending or waiting.
//
// Helpers for derived nodes: read_exec_timeout_port() (an `exec_timeout` port in seconds),
// resend_if_path_updated() (the planners' `path_updated` flag) and last_result_message() (the
// result to read in a hook, a default one when none has arrived).
//
// Every client callback runs on a private executor that only tick() and halt() spin, so the
// whole node lives on the thread that ticks the tree. Where a tick or halt takes in what has
// arrived, it runs all work that is ready (spin_all, bounded by bt_loop_duration_): rclcpp's
// spin_some hands an action client only one event per call, which would leave the node ticks
// behind its feedback and hold a result back behind queued feedback.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "behaviortree_cpp_v3/action_node.h"
#include "logger.hpp"
#include "rclcpp/rclcpp.hpp"
#include "rclcpp_action/rclcpp_action.hpp"

namespace behavior_tree {

template <class ActionT>
class BtActionNode : public BT::ActionNodeBase {
 public:
  using Goal = typename ActionT::Goal;
  using Result = typename ActionT::Result;
  using Feedback = typename ActionT::Feedback;
  using GoalHandle = rclcpp_action::ClientGoalHandle<ActionT>;
  using WrappedResult = typename GoalHandle::WrappedResult;

  BtActionNode(const std::string& xml_tag_name, const std::string& action_name,
               const BT::NodeConfiguration& conf)
      : BT::ActionNodeBase(xml_tag_name, conf), server_name_(action_name) {
    const auto& blackboard = config().blackboard;
    ros_node_ = blackboard->get<rclcpp::Node::SharedPtr>("node");
    client_group_ =
        ros_node_->create_callback_group(rclcpp::CallbackGroupType::MutuallyExclusive, false);
    client_executor_.add_callback_group(client_group_, ros_node_->get_node_base_interface());
    bt_loop_duration_ = blackboard->get<std::chrono::milliseconds>("bt_loop_duration");
    server_timeout_ = blackboard->get<std::chrono::milliseconds>("server_timeout");
    read_server_timeout_port();
    goal_msg_ = Goal();
    last_result_ = WrappedResult();
    getInput("server_name", server_name_);
    createActionClient(server_name_);
    LOG_DEBUG("{} BtActionNode initialized", name());
  }

  BtActionNode() = delete;
  BtActionNode(const BtActionNode&) = delete;
  BtActionNode& operator=(const BtActionNode&) = delete;
  ~BtActionNode() override = default;

  // The derived node's own ports plus the two every action-client node shares.
  static BT::PortsList providedCommonPorts(BT::PortsList addition) {
    BT::PortsList basic = {BT::InputPort<std::string>("server_name", "Action server name"),
                           BT::InputPort<std::chrono::milliseconds>("server_timeout")};
    basic.insert(addition.begin(), addition.end());
    return basic;
  }

  static BT::PortsList providedPorts() { return providedCommonPorts({}); }

  void halt() override {
    if (status() == BT::NodeStatus::RUNNING && active_goal_) {
      run_ready_work();
      if (is_active_status(active_goal_->get_status())) {
        auto cancelled = client_->async_cancel_goal(active_goal_);
        if (client_executor_.spin_until_future_complete(cancelled, server_timeout_) !=
            rclcpp::FutureReturnCode::SUCCESS) {
          LOG_ERROR("Failed to cancel action server for {}", server_name_);
        }
      }
    }
    on_halt();
    setStatus(BT::NodeStatus::IDLE);
  }

  // Hooks for the derived node, all called on the ticking thread.
  virtual void on_tick() {}
  // `feedback` is the latest feedback since the previous call, or empty when none arrived.
  virtual void on_wait_for_result(std::shared_ptr<const Feedback> /*feedback*/) {}
  virtual BT::NodeStatus on_success() { return BT::NodeStatus::SUCCESS; }
  virtual BT::NodeStatus on_aborted() { return BT::NodeStatus::FAILURE; }
  virtual BT::NodeStatus on_cancelled() { return BT::NodeStatus::SUCCESS; }
  virtual void on_halt() {}

 protected:
  BT::NodeStatus tick() override {
    on_tick();
    if (status() == BT::NodeStatus::IDLE) {
      setStatus(BT::NodeStatus::RUNNING);
      send_new_goal();
      resend_requested_ = false;
    }
    try {
      if (auto decided = await_goal()) {
        return *decided;
      }
    } catch (const std::runtime_error& error) {
      if (is_reported_goal_failure(error)) {
        return BT::NodeStatus::FAILURE;
      }
      throw std::runtime_error(error.what());
    }
    return evaluate_result();
  }

  void send_new_goal() {
    result_ready_ = false;
    typename rclcpp_action::Client<ActionT>::SendGoalOptions options;
    options.feedback_callback = [this](typename GoalHandle::SharedPtr,
                                       const std::shared_ptr<const Feedback> feedback) {
      last_feedback_ = feedback;
    };
    // The handle's own lock is held while this runs: only its goal id may be read here.
    options.result_callback = [this](const WrappedResult& result) {
      if (abandoning_timed_out_goal_) {
        return;
      }
      if (goal_response_future_) {
        LOG_DEBUG(
            "Goal result for {} available, but it hasn't received the goal response yet. It's "
            "probably a goal result for the last goal request",
            server_name_);
        return;
      }
      if (active_goal_ && active_goal_->get_goal_id() == result.goal_id) {
        result_ready_ = true;
        last_result_ = result;
      }
    };
    goal_response_future_ = std::make_shared<std::shared_future<typename GoalHandle::SharedPtr>>(
        client_->async_send_goal(goal_msg_, options));
    goal_sent_time_ = ros_node_->now();
  }

  // One bounded wait for the server's answer to the last send; `elapsed` grows by the slice.
  bool is_future_goal_handle_complete(std::chrono::milliseconds& elapsed) {
    const auto remaining = server_timeout_ - elapsed;
    if (remaining <= std::chrono::milliseconds(0)) {
      goal_response_future_.reset();
      return false;
    }
    const auto slice = std::min(bt_loop_duration_, remaining);
    const auto outcome = client_executor_.spin_until_future_complete(*goal_response_future_, slice);
    elapsed += slice;
    if (outcome == rclcpp::FutureReturnCode::INTERRUPTED) {
      goal_response_future_.reset();
      LOG_ERROR("send_goal failed");
      throw std::runtime_error("send_goal failed");
    }
    if (outcome != rclcpp::FutureReturnCode::SUCCESS) {
      return false;
    }
    // Dropped before get(): a future holding an exception must not be waited on again.
    const auto answered = std::move(goal_response_future_);
    goal_response_future_.reset();
    active_goal_ = answered->get();
    if (!active_goal_) {
      LOG_ERROR("Goal was rejected by the action server");
      throw std::runtime_error("Goal was rejected by the action server");
    }
    return true;
  }

  // The message of the last accepted result, or a default one while no result has arrived yet
  // (an execution time-out before the first result), so hooks never read through a null pointer.
  const Result& last_result_message() const {
    static const Result kNoResult;
    return last_result_.result ? *last_result_.result : kNoResult;
  }

  // Sets exec_timeout_ms_ from the derived node's `exec_timeout` port, in whole seconds; an
  // unreadable port counts as 0 (no limit). Widened before scaling so no value can overflow.
  void read_exec_timeout_port() {
    int seconds = 0;
    getInput("exec_timeout", seconds);
    exec_timeout_ms_ = static_cast<int64_t>(seconds) * 1000;
  }

  // Consumes the fixed flag `path_updated` that planners raise: when it is true it is written
  // back to false and the goal is re-sent. A missing entry throws.
  void resend_if_path_updated() {
    const auto& blackboard = config().blackboard;
    if (blackboard->get<bool>("path_updated")) {
      blackboard->set<bool>("path_updated", false);
      resend_requested_ = true;
    }
  }

  std::string server_name_;
  typename rclcpp_action::Client<ActionT>::SharedPtr client_;
  Goal goal_msg_;
  bool resend_requested_ = false;
  bool result_ready_ = false;
  typename GoalHandle::SharedPtr active_goal_;
  WrappedResult last_result_{};
  std::shared_ptr<const Feedback> last_feedback_;
  rclcpp::Node::SharedPtr ros_node_;
  rclcpp::CallbackGroup::SharedPtr client_group_;
  rclcpp::executors::SingleThreadedExecutor client_executor_;
  std::chrono::milliseconds server_timeout_{0};
  int64_t exec_timeout_ms_ = 0;
  std::chrono::milliseconds bt_loop_duration_{0};
  std::shared_ptr<std::shared_future<typename GoalHandle::SharedPtr>> goal_response_future_;
  rclcpp::Time goal_sent_time_{0, 0, RCL_ROS_TIME};

 private:
  using Status = BT::NodeStatus;

  // Set while the time-out's halt() cancels the goal: results that arrive then are not taken.
  bool abandoning_timed_out_goal_ = false;

  void createActionClient(const std::string& action_name) {
    client_ = rclcpp_action::create_client<ActionT>(ros_node_, action_name, client_group_);
    LOG_DEBUG("Waiting for \"{}\" action server", action_name);
    if (!client_->wait_for_action_server(std::chrono::seconds(1))) {
      LOG_ERROR("\"{}\" action server not available after waiting for 1 s", action_name);
      throw std::runtime_error("Action server " + action_name + " not available");
    }
  }

  // The port has no text form: a literal, or an entry holding text, is a tree error, reported
  // as the library's conversion error. An unset port or a missing entry keeps the default.
  void read_server_timeout_port() {
    const auto read = getInput("server_timeout", server_timeout_);
    if (!read && read.error().find("convertFromString") != std::string::npos) {
      throw BT::LogicError(read.error());
    }
  }

  static bool is_active_status(int8_t goal_status) {
    return goal_status == action_msgs::msg::GoalStatus::STATUS_ACCEPTED ||
           goal_status == action_msgs::msg::GoalStatus::STATUS_EXECUTING;
  }

  static bool is_reported_goal_failure(const std::runtime_error& error) {
    const std::string message = error.what();
    return message == "send_goal failed" || message == "Goal was rejected by the action server";
  }

  // Runs every callback whose event is ready, also those that become ready meanwhile, for at
  // most one loop period (at least 1 ms), so a flood of feedback cannot hold the tick.
  void run_ready_work() {
    client_executor_.spin_all(std::max(bt_loop_duration_, std::chrono::milliseconds(1)));
  }

  std::chrono::milliseconds elapsed_since_send() const {
    return std::chrono::milliseconds((ros_node_->now() - goal_sent_time_).nanoseconds() / 1000000);
  }

  // Acceptance and waiting. A status when the tick ends here; nothing when a stored result (or a
  // shut-down context) leaves the tick to evaluate_result().
  std::optional<Status> await_goal() {
    if (goal_response_future_) {
      if (auto pending = await_acceptance(1)) {
        return pending;
      }
    }
    if (!rclcpp::ok() || result_ready_) {
      return std::nullopt;
    }
    if (!active_goal_) {
      // Ticked again after a failed send without a halt or reset: nothing is in flight.
      return Status::FAILURE;
    }
    on_wait_for_result(last_feedback_);
    last_feedback_.reset();
    if (resend_requested_ && is_active_status(active_goal_->get_status())) {
      resend_requested_ = false;
      send_new_goal();
      if (auto pending = await_acceptance(2)) {
        return pending;
      }
    }
    run_ready_work();
    if (result_ready_) {
      return std::nullopt;
    }
    if (exec_timeout_ms_ > 0 && elapsed_since_send().count() > exec_timeout_ms_) {
      return abandon_timed_out_goal();
    }
    return Status::RUNNING;
  }

  // The execution limit is spent: the goal is cancelled through halt() and reported through
  // on_aborted(). A server may end the goal before it answers the cancel (or end it instead of
  // cancelling), and the client then takes that result in the same wait as the cancel's answer;
  // it belongs to a goal the node no longer follows, so it is kept out of last_result_.
  Status abandon_timed_out_goal() {
    abandoning_timed_out_goal_ = true;
    try {
      halt();
    } catch (...) {
      abandoning_timed_out_goal_ = false;
      throw;
    }
    abandoning_timed_out_goal_ = false;
    goal_response_future_.reset();
    active_goal_.reset();
    return on_aborted();
  }

  // One acceptance slice for the last send (`attempt` 1: first send, 2: re-send). Nothing once
  // the goal is accepted; RUNNING while the answer is awaited; FAILURE once the budget is spent.
  std::optional<Status> await_acceptance(int attempt) {
    auto elapsed = elapsed_since_send();
    if (is_future_goal_handle_complete(elapsed)) {
      return std::nullopt;
    }
    if (elapsed < server_timeout_) {
      return Status::RUNNING;
    }
    LOG_INFO("{} is_future_goal_handle_complete2 elapsed={} ms", server_name_, elapsed.count());
    LOG_WARN("Timed out while waiting for action server to acknowledge goal request for {} {}",
             attempt, server_name_);
    goal_response_future_.reset();
    return Status::FAILURE;
  }

  BT::NodeStatus evaluate_result() {
    Status status = Status::FAILURE;
    switch (last_result_.code) {
      case rclcpp_action::ResultCode::SUCCEEDED:
        status = on_success();
        break;
      case rclcpp_action::ResultCode::ABORTED:
        status = on_aborted();
        break;
      case rclcpp_action::ResultCode::CANCELED:
        status = on_cancelled();
        break;
      default:
        throw std::logic_error("BtActionNode::Tick: invalid status value");
    }
    active_goal_.reset();
    return status;
  }
};

}  // namespace behavior_tree
