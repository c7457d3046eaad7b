/*
 * Gives the server its goal and cancel decisions and drives the server side of an action. Each
 * ServerPort entry point only posts a lambda under its event class; the matching handler runs
 * later in the executor. All goal state lives in a GoalTable shared with the goal handles. The
 * server keeps only weak references to those handles, so the user owns them. Closing the table in
 * the destructor stops any further answers or status.
 */
#ifndef RCLCPP_ACTION__SERVER_HPP_
#define RCLCPP_ACTION__SERVER_HPP_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rcl_action/action_server.h"
#include "rclcpp/clock.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node_interfaces/node_base_interface.hpp"
#include "rclcpp_action/detail/action_ports.hpp"
#include "rclcpp_action/detail/goal_table.hpp"
#include "rclcpp_action/server_goal_handle.hpp"
#include "rclcpp_action/types.hpp"
#include "rosidl_typesupport_cpp/action_type_support.hpp"

namespace rclcpp_action {

// Only ACCEPT_AND_EXECUTE moves a goal to EXECUTING at once. ACCEPT_AND_DEFER leaves it ACCEPTED
// until the handle's execute() is called.
enum class GoalResponse : int8_t {
  REJECT = 1,
  ACCEPT_AND_EXECUTE = 2,
  ACCEPT_AND_DEFER = 3,
};

// ask_to_cancel treats every value other than ACCEPT as a refusal, so only ACCEPT moves a goal to
// CANCELING.
enum class CancelResponse : int8_t {
  REJECT = 1,
  ACCEPT = 2,
};

// Expands and validates an action name for a server; throws RCLError with the given prefix.
std::string expand_action_name(const rclcpp::node_interfaces::NodeBaseInterface& node_base,
                               const std::string& action_name, const char* error_prefix);

// Serves one action name; its callbacks run in the executor that owns its callback group.
// - Goal request: handle_goal decides; the answer goes out, then an accepted goal is
//   registered (EXECUTING at once for ACCEPT_AND_EXECUTE), its status published, and
//   handle_accepted receives its handle.
// - Cancel request: handle_cancel is asked for every selected goal that can still be canceled;
//   accepted ones move to CANCELING.
// - Result request: answered when the goal ends (at once if it has ended or is unknown).
// - Destroying the server withdraws it: clients see it gone and open goals are never answered.
template <typename ActionT>
class Server : public detail::ServerPort<ActionT> {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS_NOT_COPYABLE(Server)
  using GoalCallback =
      std::function<GoalResponse(const GoalUUID&, std::shared_ptr<const typename ActionT::Goal>)>;
  using CancelCallback = std::function<CancelResponse(std::shared_ptr<ServerGoalHandle<ActionT>>)>;
  using AcceptedCallback = std::function<void(std::shared_ptr<ServerGoalHandle<ActionT>>)>;
  using SendGoal = typename ActionT::Impl::SendGoalService;
  using GetResult = typename ActionT::Impl::GetResultService;
  using CancelGoal = typename ActionT::Impl::CancelGoalService;

  // The name is expanded first, so an empty or invalid name throws RCLError before the table is
  // built. The table's result timeout comes from options.result_timeout.
  Server(const rclcpp::node_interfaces::NodeBaseInterface::SharedPtr& node_base,
         rclcpp::Clock::SharedPtr clock, const std::string& name,
         const rcl_action_server_options_t& options, GoalCallback handle_goal,
         CancelCallback handle_cancel, AcceptedCallback handle_accepted)
      : action_name_(expand_action_name(*node_base, name, "could not create action server: ")),
        clock_(std::move(clock)),
        table_(std::make_shared<detail::GoalTable<ActionT>>(
            action_name_, std::chrono::nanoseconds(options.result_timeout.nanoseconds))),
        handle_goal_(std::move(handle_goal)),
        handle_cancel_(std::move(handle_cancel)),
        handle_accepted_(std::move(handle_accepted)) {
    (void)rosidl_typesupport_cpp::get_action_type_support_handle<ActionT>();
  }

  // Goal handles may outlive the server. Closing the shared table drops the waiting result
  // requests and silences status and feedback.
  ~Server() override { table_->close(); }

  const std::string& get_action_name() const { return action_name_; }

  void receive_goal_request(const typename SendGoal::Request& request,
                            detail::Reply<typename SendGoal::Response> reply) override {
    // The lambda copies the request and the reply, so the caller's objects need not live until the
    // executor runs it.
    this->post([this, request, reply]() { handle_goal_request(request, reply); },
               this->kGoalRequest);
  }

  void receive_cancel_request(const typename CancelGoal::Request& request,
                              detail::Reply<typename CancelGoal::Response> reply) override {
    this->post([this, request, reply]() { handle_cancel_request(request, reply); },
               this->kCancelRequest);
  }

  void receive_result_request(const typename GetResult::Request& request,
                              detail::Reply<typename GetResult::Response> reply) override {
    // Result requests need no user callback and go straight to the table.
    this->post([this, request, reply]() { table_->request_result(request.goal_id.uuid, reply); },
               this->kResultRequest);
  }

 private:
  using GoalHandle = ServerGoalHandle<ActionT>;

  // The reply goes out before the goal is registered. So the client sees the accept before any
  // status that lists the goal.
  void handle_goal_request(const typename SendGoal::Request& request,
                           const detail::Reply<typename SendGoal::Response>& reply) {
    const GoalUUID& goal_id = request.goal_id.uuid;
    auto goal = std::make_shared<const typename ActionT::Goal>(request.goal);
    const GoalResponse decision = handle_goal_(goal_id, goal);
    typename SendGoal::Response response;
    response.accepted =
        decision == GoalResponse::ACCEPT_AND_EXECUTE || decision == GoalResponse::ACCEPT_AND_DEFER;
    reply(response);
    // A repeated goal id still gets an accepted reply. The existing entry is left alone, however,
    // and handle_accepted is not called again.
    if (!response.accepted || table_->contains(goal_id)) {
      return;
    }
    GoalInfo info;
    info.goal_id.uuid = goal_id;
    // The server clock's stamp is what cancel-by-stamp selection compares against.
    info.stamp = clock_->now();
    table_->add(info);
    // The constructor is private and Server is its friend, so the handle is built with new rather
    // than make_shared.
    std::shared_ptr<GoalHandle> handle(new GoalHandle(table_, goal_id, goal));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A weak reference only, so dropping the user's last reference runs the handle destructor,
      // which ends an active goal as CANCELED.
      handles_[goal_id] = handle;
    }
    // apply publishes the new EXECUTING status itself. The deferred path publishes ACCEPTED
    // explicitly so that clients see the goal either way.
    if (decision == GoalResponse::ACCEPT_AND_EXECUTE) {
      table_->apply(goal_id, detail::GoalEvent::EXECUTE);
    } else {
      table_->publish_status();
    }
    handle_accepted_(handle);
  }

  void handle_cancel_request(const typename CancelGoal::Request& request,
                             const detail::Reply<typename CancelGoal::Response>& reply) {
    typename CancelGoal::Response response;
    // A nonzero id with a zero stamp names one goal. select then matches at most that one entry,
    // so selected[0] below is that goal.
    const bool single_goal = request.goal_info.goal_id.uuid != GoalUUID{} &&
                             request.goal_info.stamp.sec == 0 &&
                             request.goal_info.stamp.nanosec == 0;
    const auto selected = table_->select(request.goal_info);
    if (single_goal && selected.empty()) {
      response.return_code = CancelGoal::Response::ERROR_UNKNOWN_GOAL_ID;
    } else if (single_goal && detail::is_terminal(table_->status(selected[0].goal_id.uuid))) {
      response.return_code = CancelGoal::Response::ERROR_GOAL_TERMINATED;
    } else {
      // asked counts only the goals handle_cancel was consulted on. For example, three selected
      // goals of which two were asked and both refused give ERROR_REJECTED. If none were asked,
      // the result is ERROR_NONE with an empty list.
      size_t asked = 0;
      for (const auto& info : selected) {
        if (ask_to_cancel(info.goal_id.uuid, asked)) {
          response.goals_canceling.push_back(info);
        }
      }
      response.return_code = asked > 0 && response.goals_canceling.empty()
                                 ? CancelGoal::Response::ERROR_REJECTED
                                 : CancelGoal::Response::ERROR_NONE;
    }
    reply(response);
  }

  // Asks handle_cancel about one goal if it can still be canceled; true if it now cancels.
  bool ask_to_cancel(const GoalUUID& goal_id, size_t& asked) {
    // CANCELING, ended and unknown goals are skipped without asking the callback.
    const auto state = table_->status(goal_id);
    if (state != GoalStatus::STATUS_ACCEPTED && state != GoalStatus::STATUS_EXECUTING) {
      return false;
    }
    // A goal whose handle was dropped is skipped. Its handle's destructor has already tried to
    // cancel it.
    auto handle = live_handle(goal_id);
    if (!handle) {
      return false;
    }
    ++asked;
    if (handle_cancel_(handle) != CancelResponse::ACCEPT) {
      return false;
    }
    try {
      // This throws if the goal left ACCEPTED or EXECUTING after the status check above.
      table_->apply(goal_id, detail::GoalEvent::CANCEL_GOAL);
    } catch (const std::exception&) {
      return false;  // ended by another thread while the callback decided
    }
    return true;
  }

  // Prunes every expired entry on each call, so handles_ does not keep ids of dropped handles.
  // lock() can still yield null if the handle dies in between.
  std::shared_ptr<GoalHandle> live_handle(const GoalUUID& goal_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = handles_.begin(); it != handles_.end();) {
      it = it->second.expired() ? handles_.erase(it) : std::next(it);
    }
    auto found = handles_.find(goal_id);
    return found == handles_.end() ? nullptr : found->second.lock();
  }

  const std::string action_name_;
  rclcpp::Clock::SharedPtr clock_;
  std::shared_ptr<detail::GoalTable<ActionT>> table_;
  GoalCallback handle_goal_;
  CancelCallback handle_cancel_;
  AcceptedCallback handle_accepted_;
  std::mutex mutex_;
  // Guarded by mutex_, since cancel handling and goal handling may run on different threads.
  std::map<GoalUUID, std::weak_ptr<GoalHandle>> handles_;
};

}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__SERVER_HPP_
