/*
 * Implements the client-side state of one accepted goal, shared between the user and the Client
 * that created it. Client, the only friend, drives it through private setters. set_status follows
 * status messages, call_feedback_callback passes on feedback, set_result records the result and
 * invalidate runs when the client is destroyed. One mutex guards status, awareness, callbacks and
 * the result promise, and user callbacks run after it is released, with OwnCallbackScope recording
 * the calling thread so the public accessors can refuse to run inside them.
 */
#ifndef RCLCPP_ACTION__CLIENT_GOAL_HANDLE_HPP_
#define RCLCPP_ACTION__CLIENT_GOAL_HANDLE_HPP_

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "rclcpp/macros.hpp"
#include "rclcpp/time.hpp"
#include "rclcpp_action/exceptions.hpp"
#include "rclcpp_action/types.hpp"

namespace rclcpp_action {

// Each value equals the matching GoalStatus constant, so a status number and a ResultCode convert
// by static_cast in both directions.
enum class ResultCode : int8_t {
  UNKNOWN = action_msgs::msg::GoalStatus::STATUS_UNKNOWN,
  SUCCEEDED = action_msgs::msg::GoalStatus::STATUS_SUCCEEDED,
  CANCELED = action_msgs::msg::GoalStatus::STATUS_CANCELED,
  ABORTED = action_msgs::msg::GoalStatus::STATUS_ABORTED
};

template <typename ActionT>
class Client;

// The client's view of one accepted goal.
// - Status starts at ACCEPTED and follows the server's status messages and the result.
// - rclcpp runs this goal's feedback and result callbacks with the handle's own lock held, so
//   get_status(), is_feedback_aware() and is_result_aware() called from inside them deadlock
//   there; here such a call throws std::logic_error instead of quietly working.
template <typename ActionT>
class ClientGoalHandle {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS_NOT_COPYABLE(ClientGoalHandle)

  // Value-initialise ("WrappedResult{}") to get the empty result: zero id, UNKNOWN, no message.
  struct WrappedResult {
    GoalUUID goal_id;
    ResultCode code;
    typename ActionT::Result::SharedPtr result;
  };

  using Feedback = typename ActionT::Feedback;
  using Result = typename ActionT::Result;
  using FeedbackCallback = std::function<void(typename ClientGoalHandle<ActionT>::SharedPtr,
                                              const std::shared_ptr<const Feedback>)>;
  using ResultCallback = std::function<void(const WrappedResult& result)>;

  ClientGoalHandle(const ClientGoalHandle&) = delete;
  ClientGoalHandle& operator=(const ClientGoalHandle&) = delete;
  virtual ~ClientGoalHandle() = default;

  const GoalUUID& get_goal_id() const { return info_.goal_id.uuid; }
  rclcpp::Time get_goal_stamp() const { return rclcpp::Time(info_.stamp); }

  int8_t get_status() {
    require_outside_own_callback("get_status");
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }

  bool is_feedback_aware() {
    require_outside_own_callback("is_feedback_aware");
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(feedback_callback_);
  }

  bool is_result_aware() {
    require_outside_own_callback("is_result_aware");
    std::lock_guard<std::mutex> lock(mutex_);
    return is_result_aware_;
  }

 private:
  friend class Client<ActionT>;

  // Private, so only the Client creates handles; result_future_ takes its future here, which
  // relies on result_promise_ being declared, and so constructed, before it.
  ClientGoalHandle(const GoalInfo& info, FeedbackCallback feedback_callback,
                   ResultCallback result_callback)
      : info_(info),
        result_future_(result_promise_.get_future()),
        feedback_callback_(std::move(feedback_callback)),
        result_callback_(std::move(result_callback)) {}

  std::shared_future<WrappedResult> async_get_result() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (invalidated_) {
      // After invalidation the caller gets the stored UnawareGoalHandleError instead of a future.
      std::rethrow_exception(invalidated_);
    }
    return result_future_;
  }

  // Returns whether the handle was already result aware.
  bool set_result_awareness(bool aware) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool previous = is_result_aware_;
    is_result_aware_ = aware;
    return previous;
  }

  void set_result_callback(ResultCallback callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_callback_ = std::move(callback);
  }

  void set_status(int8_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
  }

  // Marks the calling thread as running one of this goal's callbacks while it lives.
  class OwnCallbackScope {
   public:
    explicit OwnCallbackScope(ClientGoalHandle& handle) : handle_(handle) {
      handle_.callback_thread_.store(std::this_thread::get_id());
    }
    ~OwnCallbackScope() { handle_.callback_thread_.store(std::thread::id()); }
    OwnCallbackScope(const OwnCallbackScope&) = delete;
    OwnCallbackScope& operator=(const OwnCallbackScope&) = delete;

   private:
    ClientGoalHandle& handle_;
  };

  void require_outside_own_callback(const char* accessor) const {
    if (callback_thread_.load() == std::this_thread::get_id()) {
      throw std::logic_error(std::string("ClientGoalHandle::") + accessor +
                             "() called inside this goal's own feedback or result callback: "
                             "rclcpp holds the goal handle's lock there, so this call would "
                             "deadlock on rclcpp");
    }
  }

  void set_result(const WrappedResult& wrapped_result) {
    ResultCallback callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Only the first result counts and none is accepted after invalidation, so the promise is
      // set at most once.
      if (has_result_ || invalidated_) {
        return;
      }
      has_result_ = true;
      // The status follows the result code, for example ABORTED sets status_ to STATUS_ABORTED.
      status_ = static_cast<int8_t>(wrapped_result.code);
      result_promise_.set_value(wrapped_result);
      // The callback is copied and run after unlocking, so mutex_ is not held while user code
      // runs.
      callback = result_callback_;
    }
    if (callback) {
      OwnCallbackScope scope(*this);
      callback(wrapped_result);
    }
  }

  void call_feedback_callback(const typename ClientGoalHandle<ActionT>::SharedPtr& self,
                              const std::shared_ptr<const Feedback>& feedback) {
    FeedbackCallback callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Copied under the lock so a concurrent change of the callback does not race with the call.
      callback = feedback_callback_;
    }
    if (callback) {
      OwnCallbackScope scope(*this);
      callback(self, feedback);
    }
  }

  // No effect once a result is set, so an already completed future keeps its value.
  void invalidate(const exceptions::UnawareGoalHandleError& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (has_result_ || invalidated_) {
      return;
    }
    status_ = GoalStatus::STATUS_UNKNOWN;
    invalidated_ = std::make_exception_ptr(error);
    // The same exception_ptr backs both this promise and async_get_result, so both report the same
    // error.
    result_promise_.set_exception(invalidated_);
  }

  bool is_invalidated() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(invalidated_);
  }

  const GoalInfo info_;
  std::mutex mutex_;
  // A default-constructed id means no callback is running; only one thread is recorded at a time.
  std::atomic<std::thread::id> callback_thread_{};
  int8_t status_ = GoalStatus::STATUS_ACCEPTED;
  // Set by the Client when it requests the result, not by the user.
  bool is_result_aware_ = false;
  bool has_result_ = false;
  std::exception_ptr invalidated_;
  std::promise<WrappedResult> result_promise_;
  std::shared_future<WrappedResult> result_future_;
  FeedbackCallback feedback_callback_;
  ResultCallback result_callback_;
};

}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__CLIENT_GOAL_HANDLE_HPP_
