// An action server of the simulated robot: a behaviour works on each accepted goal on a thread
// of its own while the server's node spins on another, as a separate ROS 2 process would.
//
// - A newer goal replaces the one in progress (as a controller takes a new path): the older goal
//   ends ABORTED and its behaviour stops at its next step.
// - A cancel request is accepted (and told); the behaviour stops at its next step and the goal ends
// CANCELED.
// - A goal the robot cannot honour (UnhonourableGoal: a pose off the map, a speed out of range)
//   ends ABORTED, its reason said; the server goes on with the next goal.
// - An injected fault (FaultPlan) rejects goals, sits on goal requests longer than the client
//   waits, or marks goals so that the behaviour aborts them, for the fault's count of goals.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "rclcpp_action/rclcpp_action.hpp"
#include "ros_spinner.hpp"
#include "sim_options.hpp"
#include "sim_world.hpp"

namespace velmora::demo {

// Handed to a behaviour while it works on one goal.
template <typename ActionT>
class GoalRun {
 public:
  using GoalHandle = rclcpp_action::ServerGoalHandle<ActionT>;

  GoalRun(std::shared_ptr<GoalHandle> handle, std::function<bool()> still_current,
          bool fault_injected)
      : handle_(std::move(handle)),
        still_current_(std::move(still_current)),
        fault_injected_(fault_injected) {}

  // Waits `period`; false once the goal must stop (cancelled, replaced, server stopping).
  bool step(std::chrono::milliseconds period) {
    std::this_thread::sleep_for(period);
    return still_current_() && !handle_->is_canceling();
  }

  void feedback(const typename ActionT::Feedback& message) {
    handle_->publish_feedback(std::make_shared<typename ActionT::Feedback>(message));
  }

  // The fault plan wants this goal to fail: the behaviour decides how and when.
  bool faultInjected() const { return fault_injected_; }

 private:
  std::shared_ptr<GoalHandle> handle_;
  std::function<bool()> still_current_;
  bool fault_injected_;
};

template <typename ActionT>
struct GoalEnding {
  bool succeeded = true;
  typename ActionT::Result result{};
};

template <typename ActionT>
class SimActionServer {
 public:
  using Goal = typename ActionT::Goal;
  using GoalHandle = rclcpp_action::ServerGoalHandle<ActionT>;
  using Behaviour = std::function<GoalEnding<ActionT>(const Goal&, GoalRun<ActionT>&)>;

  // `silence` is how long a silent server sits on a goal request: longer than the client waits.
  SimActionServer(const std::string& name, Behaviour behaviour, std::chrono::milliseconds silence,
                  std::optional<Fault> fault)
      : name_(name),
        behaviour_(std::move(behaviour)),
        fault_(fault),
        silence_(silence),
        spinner_("sim_" + name) {
    server_ = rclcpp_action::create_server<ActionT>(
        spinner_.node(), name,
        [this](const rclcpp_action::GoalUUID&, std::shared_ptr<const Goal>) { return onGoal(); },
        [this](std::shared_ptr<GoalHandle>) {
          // Said here, before the client hears back, so that it precedes whatever the client
          // does next.
          narrate(name_, "cancels the goal on request");
          return rclcpp_action::CancelResponse::ACCEPT;
        },
        [this](std::shared_ptr<GoalHandle> handle) { onAccepted(std::move(handle)); });
  }

  SimActionServer(const SimActionServer&) = delete;
  SimActionServer& operator=(const SimActionServer&) = delete;

  ~SimActionServer() {
    stopping_ = true;
    spinner_.stop();
    server_.reset();  // withdrawn first: nothing reaches a client any more
    std::lock_guard<std::mutex> lock(workers_mutex_);
    for (auto& worker : workers_) {
      worker.join();
    }
  }

 private:
  // Takes one goal's share of the fault, if any is left.
  std::optional<FaultKind> takeFault() {
    if (!fault_ || fault_->count <= 0) {
      return std::nullopt;
    }
    --fault_->count;
    return fault_->kind;
  }

  rclcpp_action::GoalResponse onGoal() {
    const auto fault = takeFault();
    if (fault == FaultKind::Reject) {
      narrate(name_, "rejects the goal (injected fault)");
      return rclcpp_action::GoalResponse::REJECT;
    }
    if (fault == FaultKind::Silent) {
      narrate(name_, "does not answer the goal request (injected fault)");
      // Holding the server's own thread, as a stuck server would; the late answer is one the
      // client has stopped waiting for.
      std::this_thread::sleep_for(silence_);
      return rclcpp_action::GoalResponse::REJECT;
    }
    next_goal_faulted_ = fault == FaultKind::Abort;
    return rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE;
  }

  void onAccepted(std::shared_ptr<GoalHandle> handle) {
    const unsigned generation = ++current_generation_;
    const bool faulted = next_goal_faulted_;
    std::lock_guard<std::mutex> lock(workers_mutex_);
    workers_.emplace_back(
        [this, handle, generation, faulted]() { work(handle, generation, faulted); });
  }

  void work(const std::shared_ptr<GoalHandle>& handle, unsigned generation, bool faulted) {
    auto still_current = [this, generation]() {
      return !stopping_ && current_generation_ == generation;
    };
    GoalRun<ActionT> run(handle, still_current, faulted);
    GoalEnding<ActionT> ending;
    try {
      ending = behaviour_(*handle->get_goal(), run);
    } catch (const UnhonourableGoal& refusal) {
      narrate(name_, std::string(refusal.what()) + ": aborts");
      ending.succeeded = false;
    }
    if (stopping_) {
      return;
    }
    auto result = std::make_shared<typename ActionT::Result>(ending.result);
    if (handle->is_canceling()) {
      handle->canceled(result);
    } else if (current_generation_ != generation) {
      narrate(name_, "goal replaced by a newer one");
      handle->abort(result);
    } else if (ending.succeeded) {
      handle->succeed(result);
    } else {
      handle->abort(result);
    }
  }

  std::string name_;
  Behaviour behaviour_;
  std::optional<Fault> fault_;  // touched only on the spinner's thread
  std::chrono::milliseconds silence_;
  std::atomic_bool stopping_{false};
  std::atomic_uint current_generation_{0};
  // Set by the goal callback for the accepted callback that follows it on the same thread.
  bool next_goal_faulted_ = false;
  velmora::test::RosSpinner spinner_;
  typename rclcpp_action::Server<ActionT>::SharedPtr server_;
  std::mutex workers_mutex_;
  std::vector<std::thread> workers_;
};

}  // namespace velmora::demo
