// The server side's record of its goals: their states, their results, and the result requests
// that wait for them. Shared by the server and its goal handles, which may outlive it; once the
// server is gone (closed) nothing is answered or published any more.
#ifndef RCLCPP_ACTION__DETAIL__GOAL_TABLE_HPP_
#define RCLCPP_ACTION__DETAIL__GOAL_TABLE_HPP_

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "action_msgs/msg/goal_status_array.hpp"
#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp_action/detail/action_ports.hpp"
#include "rclcpp_action/types.hpp"

namespace rclcpp_action {
namespace detail {

enum class GoalEvent { EXECUTE, CANCEL_GOAL, SUCCEED, ABORT, CANCELED };

// The next state, or RCLError "goal_handle attempted invalid transition from state <S> with
// event <E>, at ..." for a transition the goal state machine does not have.
int8_t next_goal_state(int8_t state, GoalEvent event);

bool is_terminal(int8_t state);

template <typename ActionT>
class GoalTable {
 public:
  using Result = typename ActionT::Result;
  using ResultResponse = typename ActionT::Impl::GetResultService::Response;

  GoalTable(std::string action_name, std::chrono::nanoseconds result_timeout)
      : action_name_(std::move(action_name)), result_timeout_(result_timeout) {}

  // Registers an accepted goal in state ACCEPTED.
  void add(const GoalInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    goals_[info.goal_id.uuid].info = info;
  }

  bool contains(const GoalUUID& goal_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return goals_.count(goal_id) != 0;
  }

  int8_t status(const GoalUUID& goal_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = goals_.find(goal_id);
    return found == goals_.end() ? GoalStatus::STATUS_UNKNOWN : found->second.status;
  }

  // Moves a goal that stays active (EXECUTE, CANCEL_GOAL) and publishes the new status.
  void apply(const GoalUUID& goal_id, GoalEvent event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& goal = goals_.at(goal_id);
      goal.status = next_goal_state(goal.status, event);
    }
    publish_status();
  }

  // Ends a goal: stores its result, answers waiting result requests, publishes the status.
  void finish(const GoalUUID& goal_id, GoalEvent event, std::shared_ptr<Result> result) {
    std::vector<Reply<ResultResponse>> waiting;
    ResultResponse response;
    bool open = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& goal = goals_.at(goal_id);
      goal.status = next_goal_state(goal.status, event);
      goal.result = result ? std::move(result) : std::make_shared<Result>();
      goal.expires = std::chrono::steady_clock::now() + result_timeout_;
      waiting.swap(goal.waiting);
      response.status = goal.status;
      response.result = *goal.result;
      open = open_;
    }
    if (open) {
      for (const auto& reply : waiting) {
        reply(response);
      }
    }
    publish_status();
  }

  // Answers at once for an unknown (or forgotten) goal and for a finished one; otherwise
  // keeps the request until the goal ends.
  void request_result(const GoalUUID& goal_id, Reply<ResultResponse> reply) {
    ResultResponse response;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      forget_expired();
      auto found = goals_.find(goal_id);
      if (found != goals_.end() && !found->second.result) {
        found->second.waiting.push_back(std::move(reply));
        return;
      }
      response.status = GoalStatus::STATUS_UNKNOWN;
      if (found != goals_.end()) {
        response.status = found->second.status;
        response.result = *found->second.result;
      }
    }
    reply(response);
  }

  // Goals a cancel request selects: one id (with a zero stamp), all (zero id and stamp), those
  // accepted at or before a stamp, or an id plus a stamp.
  std::vector<GoalInfo> select(const GoalInfo& request) {
    const GoalUUID zero_id{};
    const bool any_id = request.goal_id.uuid == zero_id;
    const int64_t stamp = to_nanoseconds(request.stamp);
    std::vector<GoalInfo> selected;
    std::lock_guard<std::mutex> lock(mutex_);
    forget_expired();
    for (const auto& entry : goals_) {
      const bool by_id = !any_id && entry.first == request.goal_id.uuid;
      const bool by_stamp = stamp != 0 && to_nanoseconds(entry.second.info.stamp) <= stamp;
      const bool all = any_id && stamp == 0;
      if (by_id || by_stamp || all) {
        selected.push_back(entry.second.info);
      }
    }
    return selected;
  }

  void publish_status() {
    action_msgs::msg::GoalStatusArray message;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!open_) {
        return;
      }
      for (const auto& entry : goals_) {
        GoalStatus status;
        status.goal_info = entry.second.info;
        status.status = entry.second.status;
        message.status_list.push_back(status);
      }
    }
    for (auto& client : clients()) {
      client->receive_status(message);
    }
  }

  void publish_feedback(const GoalUUID& goal_id, const typename ActionT::Feedback& feedback) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!open_) {
        return;
      }
    }
    typename ActionT::Impl::FeedbackMessage message;
    message.goal_id.uuid = goal_id;
    message.feedback = feedback;
    for (auto& client : clients()) {
      client->receive_feedback(message);
    }
  }

  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    for (auto& entry : goals_) {
      entry.second.waiting.clear();
    }
  }

 private:
  struct Goal {
    GoalInfo info;
    int8_t status = GoalStatus::STATUS_ACCEPTED;
    std::shared_ptr<Result> result;  // set once the goal ended
    std::chrono::steady_clock::time_point expires;
    std::vector<Reply<ResultResponse>> waiting;
  };

  static int64_t to_nanoseconds(const builtin_interfaces::msg::Time& stamp) {
    return static_cast<int64_t>(stamp.sec) * 1000000000LL + static_cast<int64_t>(stamp.nanosec);
  }

  std::vector<std::shared_ptr<ClientPort<ActionT>>> clients() const {
    return rclcpp::detail::Graph::instance().find_all<ClientPort<ActionT>>(action_name_);
  }

  void forget_expired() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = goals_.begin(); it != goals_.end();) {
      const bool expired = it->second.result && it->second.expires <= now;
      it = expired ? goals_.erase(it) : std::next(it);
    }
  }

  const std::string action_name_;
  const std::chrono::nanoseconds result_timeout_;
  std::mutex mutex_;
  bool open_ = true;
  std::map<GoalUUID, Goal> goals_;
};

}  // namespace detail
}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__DETAIL__GOAL_TABLE_HPP_
