#ifndef RCLCPP_ACTION__SERVER_GOAL_HANDLE_HPP_
#define RCLCPP_ACTION__SERVER_GOAL_HANDLE_HPP_

#include <memory>

#include "rclcpp/macros.hpp"
#include "rclcpp_action/detail/goal_table.hpp"
#include "rclcpp_action/types.hpp"

namespace rclcpp_action {

template <typename ActionT>
class Server;

// The server's handle of one accepted goal; safe to use from any thread.
// - succeed/abort need EXECUTING or CANCELING, canceled needs CANCELING, execute needs
//   ACCEPTED; anything else throws RCLError ("goal_handle attempted invalid transition ...").
// - Dropping the last reference to a goal that is still active ends it as CANCELED.
template <typename ActionT>
class ServerGoalHandle {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS_NOT_COPYABLE(ServerGoalHandle)
  using Table = detail::GoalTable<ActionT>;

  ServerGoalHandle(const ServerGoalHandle&) = delete;
  ServerGoalHandle& operator=(const ServerGoalHandle&) = delete;

  virtual ~ServerGoalHandle() {
    if (!is_active()) {
      return;
    }
    try {
      if (!is_canceling()) {
        table_->apply(goal_id_, detail::GoalEvent::CANCEL_GOAL);
      }
      table_->finish(goal_id_, detail::GoalEvent::CANCELED, nullptr);
    } catch (const std::exception&) {
      // Another thread ended the goal meanwhile; nothing is left to do.
    }
  }

  void publish_feedback(std::shared_ptr<typename ActionT::Feedback> feedback_msg) {
    table_->publish_feedback(goal_id_, *feedback_msg);
  }

  void succeed(typename ActionT::Result::SharedPtr result_msg) {
    table_->finish(goal_id_, detail::GoalEvent::SUCCEED, std::move(result_msg));
  }

  void abort(typename ActionT::Result::SharedPtr result_msg) {
    table_->finish(goal_id_, detail::GoalEvent::ABORT, std::move(result_msg));
  }

  void canceled(typename ActionT::Result::SharedPtr result_msg) {
    table_->finish(goal_id_, detail::GoalEvent::CANCELED, std::move(result_msg));
  }

  void execute() { table_->apply(goal_id_, detail::GoalEvent::EXECUTE); }

  const std::shared_ptr<const typename ActionT::Goal> get_goal() const { return goal_; }
  const GoalUUID& get_goal_id() const { return goal_id_; }

  bool is_canceling() const { return status() == GoalStatus::STATUS_CANCELING; }
  bool is_executing() const { return status() == GoalStatus::STATUS_EXECUTING; }
  bool is_active() const {
    const auto state = status();
    return state == GoalStatus::STATUS_ACCEPTED || state == GoalStatus::STATUS_EXECUTING ||
           state == GoalStatus::STATUS_CANCELING;
  }

 private:
  friend class Server<ActionT>;

  ServerGoalHandle(std::shared_ptr<Table> table, const GoalUUID& goal_id,
                   std::shared_ptr<const typename ActionT::Goal> goal)
      : table_(std::move(table)), goal_id_(goal_id), goal_(std::move(goal)) {}

  int8_t status() const { return table_->status(goal_id_); }

  std::shared_ptr<Table> table_;
  const GoalUUID goal_id_;
  const std::shared_ptr<const typename ActionT::Goal> goal_;
};

}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__SERVER_GOAL_HANDLE_HPP_
