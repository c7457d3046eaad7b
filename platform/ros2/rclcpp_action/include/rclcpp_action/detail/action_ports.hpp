// The action part of the in-process graph: what an action server and an action client accept
// from each other. Servers advertise a ServerPort under the action name; clients advertise a
// ClientPort there too, so that feedback and status reach every client of the action.
// Every entry point only queues an event for the receiver's executor.
#ifndef RCLCPP_ACTION__DETAIL__ACTION_PORTS_HPP_
#define RCLCPP_ACTION__DETAIL__ACTION_PORTS_HPP_

#include <functional>

#include "action_msgs/msg/goal_status_array.hpp"
#include "action_msgs/srv/cancel_goal.hpp"
#include "rclcpp/detail/in_process_graph.hpp"

namespace rclcpp_action {
namespace detail {

// Delivers one answer to the client that asked.
template <typename ResponseT>
using Reply = std::function<void(const ResponseT&)>;

template <typename ActionT>
class ServerPort : public rclcpp::detail::Entity {
 public:
  // The server takes one request per execution: goal, then cancel, then result requests.
  static constexpr rclcpp::detail::EventClass kGoalRequest{0, 0};
  static constexpr rclcpp::detail::EventClass kCancelRequest{1, 0};
  static constexpr rclcpp::detail::EventClass kResultRequest{2, 0};

  ServerPort() : rclcpp::detail::Entity(rclcpp::detail::EntityKind::Waitable) {}

  using SendGoal = typename ActionT::Impl::SendGoalService;
  using GetResult = typename ActionT::Impl::GetResultService;
  using CancelGoal = typename ActionT::Impl::CancelGoalService;

  virtual void receive_goal_request(const typename SendGoal::Request& request,
                                    Reply<typename SendGoal::Response> reply) = 0;
  virtual void receive_cancel_request(const typename CancelGoal::Request& request,
                                      Reply<typename CancelGoal::Response> reply) = 0;
  virtual void receive_result_request(const typename GetResult::Request& request,
                                      Reply<typename GetResult::Response> reply) = 0;
};

template <typename ActionT>
class ClientPort : public rclcpp::detail::Entity {
 public:
  // The client takes one event per execution: feedback (its reader keeps the last 10), then
  // status (keeps the last one), then goal, result and cancel responses.
  static constexpr rclcpp::detail::EventClass kFeedback{0, 10};
  static constexpr rclcpp::detail::EventClass kStatus{1, 1};
  static constexpr rclcpp::detail::EventClass kGoalResponse{2, 0};
  static constexpr rclcpp::detail::EventClass kResultResponse{3, 0};
  static constexpr rclcpp::detail::EventClass kCancelResponse{4, 0};

  ClientPort() : rclcpp::detail::Entity(rclcpp::detail::EntityKind::Waitable) {}

  virtual void receive_feedback(const typename ActionT::Impl::FeedbackMessage& message) = 0;
  virtual void receive_status(const action_msgs::msg::GoalStatusArray& message) = 0;
};

}  // namespace detail
}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__DETAIL__ACTION_PORTS_HPP_
