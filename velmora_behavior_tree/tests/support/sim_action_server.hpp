// A scripted action server for any velmora_nav_protocol action, spun on its own thread.
//
// Each goal follows a GoalScript (the next queued one, else the default):
//   velmora::test::SimActionServer<GlobalPlanning> server("global_planning");
//   server.set_default(Script::succeed(result));             // every goal succeeds at once
//   server.push(Script::reject());                            // ...except the next one
//   server.push(Script::succeed(result).with_feedback({f1, f2}).after(50ms));
//   server.push(Script::hold());                              // runs until canceled
//   server.push(Script::silent());                            // goal request never answered
//   ASSERT_TRUE(server.wait_for_goals(1));
//   EXPECT_EQ(server.goals()[0].goal_pose, pose);             // every goal received, in order
// Cancel requests are accepted (refuse_cancel() in the script refuses) and end the goal as
// CANCELED with the script's result. Destroying the server makes it vanish from the graph:
// clients see it gone and its open goals are never answered.
#ifndef VELMORA_TEST_SUPPORT__SIM_ACTION_SERVER_HPP_
#define VELMORA_TEST_SUPPORT__SIM_ACTION_SERVER_HPP_

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "rclcpp_action/rclcpp_action.hpp"
#include "ros_spinner.hpp"

namespace velmora::test {

template <typename ActionT>
struct GoalScript {
  enum class Answer { Accept, Reject, Silent };
  enum class Outcome { Succeed, Abort, Cancel, Hold };
  using Feedback = typename ActionT::Feedback;
  using Result = typename ActionT::Result;

  Answer answer = Answer::Accept;
  Outcome outcome = Outcome::Succeed;
  Result result{};
  std::vector<Feedback> feedback;
  std::chrono::milliseconds feedback_interval{0};
  std::chrono::milliseconds delay{0};
  bool accept_cancel = true;

  static GoalScript succeed(Result result = Result()) {
    return finish(Outcome::Succeed, std::move(result));
  }
  static GoalScript abort(Result result = Result()) {
    return finish(Outcome::Abort, std::move(result));
  }
  // Ends the goal CANCELED without a cancel request, the way a server that drops its goal
  // handle does (the result is then the default one).
  static GoalScript cancel() { return finish(Outcome::Cancel, Result()); }
  // Accepts and runs until a cancel request arrives (or the server goes away).
  static GoalScript hold(Result result_on_cancel = Result()) {
    return finish(Outcome::Hold, std::move(result_on_cancel));
  }
  static GoalScript reject() {
    GoalScript script;
    script.answer = Answer::Reject;
    return script;
  }
  static GoalScript silent() {
    GoalScript script;
    script.answer = Answer::Silent;
    return script;
  }

  GoalScript with_feedback(std::vector<Feedback> messages,
                           std::chrono::milliseconds interval = {}) && {
    feedback = std::move(messages);
    feedback_interval = interval;
    return std::move(*this);
  }
  // Waits this long (after the feedback) before the outcome; a cancel ends the wait.
  GoalScript after(std::chrono::milliseconds wait) && {
    delay = wait;
    return std::move(*this);
  }
  GoalScript refuse_cancel() && {
    accept_cancel = false;
    return std::move(*this);
  }

 private:
  static GoalScript finish(Outcome outcome, Result result) {
    GoalScript script;
    script.outcome = outcome;
    script.result = std::move(result);
    return script;
  }
};

template <typename ActionT>
class SimActionServer {
 public:
  using Script = GoalScript<ActionT>;
  using Goal = typename ActionT::Goal;
  using GoalHandle = rclcpp_action::ServerGoalHandle<ActionT>;

  explicit SimActionServer(const std::string& action_name, const std::string& node_name = "")
      : spinner_(node_name.empty() ? "sim_" + sanitized(action_name) : node_name) {
    server_ = rclcpp_action::create_server<ActionT>(
        spinner_.node(), action_name,
        [this](const rclcpp_action::GoalUUID&, std::shared_ptr<const Goal> goal) {
          return on_goal(*goal);
        },
        [this](std::shared_ptr<GoalHandle> handle) { return on_cancel(handle); },
        [this](std::shared_ptr<GoalHandle> handle) { on_accepted(handle); });
  }

  SimActionServer(const SimActionServer&) = delete;
  SimActionServer& operator=(const SimActionServer&) = delete;

  ~SimActionServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    spinner_.stop();
    server_.reset();  // withdrawn before the goals end: nothing reaches a client any more
    for (auto& worker : workers_) {
      worker.join();
    }
  }

  void set_default(Script script) {
    std::lock_guard<std::mutex> lock(mutex_);
    default_ = std::move(script);
  }

  // Scripts for the next goals, in order; the default applies once they are used up.
  void push(Script script) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(std::move(script));
  }

  std::vector<Goal> goals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return goals_;
  }

  size_t cancel_requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancel_requests_;
  }

  bool wait_for_goals(size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&]() { return goals_.size() >= count; });
  }

  // Goals that ended (succeeded, aborted or canceled), counted after the result went out.
  bool wait_for_finished(size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&]() { return finished_ >= count; });
  }

  bool wait_for_cancel_requests(size_t count,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&]() { return cancel_requests_ >= count; });
  }

  const rclcpp::Node::SharedPtr& node() const { return spinner_.node(); }

 private:
  static std::string sanitized(std::string name) {
    for (auto& c : name) {
      c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
  }

  rclcpp_action::GoalResponse on_goal(const Goal& goal) {
    std::unique_lock<std::mutex> lock(mutex_);
    goals_.push_back(goal);
    Script script = default_;
    if (!queued_.empty()) {
      script = std::move(queued_.front());
      queued_.pop_front();
    }
    changed_.notify_all();
    if (script.answer == Script::Answer::Silent) {
      // An rclcpp server always answers; a silent one is a server whose executor is stuck,
      // so this holds the server's thread until the server is destroyed.
      changed_.wait(lock, [this]() { return stopping_; });
      return rclcpp_action::GoalResponse::REJECT;
    }
    scripts_.push_back(script);
    return script.answer == Script::Answer::Accept ? rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE
                                                   : rclcpp_action::GoalResponse::REJECT;
  }

  rclcpp_action::CancelResponse on_cancel(const std::shared_ptr<GoalHandle>& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++cancel_requests_;
    changed_.notify_all();
    auto found = accepts_cancel_.find(handle.get());
    const bool accept = found == accepts_cancel_.end() || found->second;
    return accept ? rclcpp_action::CancelResponse::ACCEPT : rclcpp_action::CancelResponse::REJECT;
  }

  void on_accepted(const std::shared_ptr<GoalHandle>& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    Script script = scripts_.back();
    accepts_cancel_[handle.get()] = script.accept_cancel;
    handles_.push_back(handle);
    workers_.emplace_back([this, handle, script]() { run(handle, script); });
  }

  // Waits up to the given time; true if it ended early because the goal is canceling or the
  // server stops.
  bool interrupted_wait(const std::shared_ptr<GoalHandle>& handle, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (stopping_ || handle->is_canceling()) {
        return true;
      }
      if (wait.count() >= 0 && std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      // Cancel acceptance is not signalled on changed_, so poll it in short steps.
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
  }

  void run(const std::shared_ptr<GoalHandle>& handle, const Script& script) {
    for (const auto& feedback : script.feedback) {
      if (interrupted_wait(handle, script.feedback_interval)) {
        break;
      }
      handle->publish_feedback(std::make_shared<typename ActionT::Feedback>(feedback));
    }
    const auto wait =
        script.outcome == Script::Outcome::Hold ? std::chrono::milliseconds(-1) : script.delay;
    interrupted_wait(handle, wait);
    finish(handle, script);
  }

  void finish(const std::shared_ptr<GoalHandle>& handle, const Script& script) {
    auto result = std::make_shared<typename ActionT::Result>(script.result);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        return;
      }
    }
    if (handle->is_canceling()) {
      handle->canceled(result);
    } else if (script.outcome == Script::Outcome::Cancel) {
      std::lock_guard<std::mutex> lock(mutex_);
      handles_.erase(std::find(handles_.begin(), handles_.end(), handle));
      // The worker's own reference is the last one; it goes when the worker ends.
    } else if (script.outcome == Script::Outcome::Abort) {
      handle->abort(result);
    } else {
      handle->succeed(result);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    changed_.notify_all();
  }

  RosSpinner spinner_;
  typename rclcpp_action::Server<ActionT>::SharedPtr server_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  Script default_ = Script::succeed();
  std::deque<Script> queued_;
  std::vector<Script> scripts_;
  std::vector<Goal> goals_;
  size_t cancel_requests_ = 0;
  size_t finished_ = 0;
  std::map<const GoalHandle*, bool> accepts_cancel_;
  std::vector<std::shared_ptr<GoalHandle>> handles_;
  std::vector<std::thread> workers_;
};

}  // namespace velmora::test

#endif  // VELMORA_TEST_SUPPORT__SIM_ACTION_SERVER_HPP_
