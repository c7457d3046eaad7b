/*
 * Declares the action client. ClientBase holds the fully qualified name and waits for a server,
 * while Client<ActionT> sends goal, result and cancel requests to a server found by name in
 * rclcpp::detail::Graph. Each request carries a reply callback that holds the client weakly and
 * posts the response onto the client's executor under an event class. There handle_goal_response,
 * handle_result_response and handle_cancel_response complete the matching promise and run user
 * callbacks. One mutex guards the pending goal and cancel maps and the weakly held goal handles,
 * and feedback and status from the server are likewise posted before they reach the goal handles.
 */
#ifndef RCLCPP_ACTION__CLIENT_HPP_
#define RCLCPP_ACTION__CLIENT_HPP_

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "action_msgs/srv/cancel_goal.hpp"
#include "rcl_action/action_client.h"
#include "rclcpp/context.hpp"
#include "rclcpp/detail/take_entry.hpp"
#include "rclcpp/macros.hpp"
#include "rclcpp/node_interfaces/node_base_interface.hpp"
#include "rclcpp/time.hpp"
#include "rclcpp_action/client_goal_handle.hpp"
#include "rclcpp_action/detail/action_ports.hpp"
#include "rclcpp_action/exceptions.hpp"
#include "rclcpp_action/types.hpp"
#include "rosidl_typesupport_cpp/action_type_support.hpp"

namespace rclcpp_action {

// What every action client shares: the fully qualified action name and waiting for a server.
class ClientBase {
 public:
  // Throws RCLError "could not initialize rcl action client: ..." for an empty or invalid name.
  ClientBase(const rclcpp::node_interfaces::NodeBaseInterface::SharedPtr& node_base,
             const std::string& action_name);
  virtual ~ClientBase() = default;

  const std::string& get_action_name() const { return action_name_; }

  // A server counts as ready once it exists in the graph; false after shutdown.
  bool action_server_is_ready() const;

  // The timeout is converted to nanoseconds before use, for example 2 s becomes 2000000000 ns; the
  // default of -1 ms is passed on as -1000000 ns.
  template <typename RepT = int64_t, typename RatioT = std::milli>
  bool wait_for_action_server(
      std::chrono::duration<RepT, RatioT> timeout = std::chrono::duration<RepT, RatioT>(-1)) {
    return wait_for_action_server_nanoseconds(
        std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

 protected:
  // Client implements this as a graph lookup of a server port under this action name.
  virtual bool server_exists() const = 0;
  bool wait_for_action_server_nanoseconds(std::chrono::nanoseconds timeout);
  static GoalUUID generate_goal_id();

  const std::string action_name_;

 private:
  // Held weakly, so the base does not keep the context alive.
  std::weak_ptr<rclcpp::Context> context_;
};

// Sends goals to the action server of its name and tracks the accepted ones.
// - Goal ids are random; a goal request nobody answers leaves its future pending.
// - Rejection completes the goal future with an empty handle.
// - A result callback in the options requests the result right on acceptance.
// - Feedback and results for goals this client does not (or no longer) know are dropped.
// - Destroying the client invalidates its handles (status UNKNOWN, result future throws).
template <typename ActionT>
class Client : public ClientBase, public detail::ClientPort<ActionT> {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS_NOT_COPYABLE(Client<ActionT>)

  using Goal = typename ActionT::Goal;
  using Feedback = typename ActionT::Feedback;
  using GoalHandle = ClientGoalHandle<ActionT>;
  using WrappedResult = typename GoalHandle::WrappedResult;
  using GoalResponseCallback = std::function<void(typename GoalHandle::SharedPtr)>;
  using FeedbackCallback = typename GoalHandle::FeedbackCallback;
  using ResultCallback = typename GoalHandle::ResultCallback;
  using CancelRequest = typename ActionT::Impl::CancelGoalService::Request;
  using CancelResponse = typename ActionT::Impl::CancelGoalService::Response;
  using CancelCallback = std::function<void(typename CancelResponse::SharedPtr)>;

  // Every callback defaults to empty, so a plain send only completes the returned future.
  struct SendGoalOptions {
    SendGoalOptions()
        : goal_response_callback(nullptr), feedback_callback(nullptr), result_callback(nullptr) {}

    GoalResponseCallback goal_response_callback;
    FeedbackCallback feedback_callback;
    ResultCallback result_callback;
  };

  Client(
      const rclcpp::node_interfaces::NodeBaseInterface::SharedPtr& node_base,
      const std::string& action_name,
      const rcl_action_client_options_t& client_options = rcl_action_client_get_default_options())
      : ClientBase(node_base, action_name) {
    // Delivery is in-process and reliable; the default reader depths are what the queues keep.
    (void)client_options;
    (void)rosidl_typesupport_cpp::get_action_type_support_handle<ActionT>();
  }

  ~Client() override {
    // Handles are swapped out under the client lock and invalidated after releasing it, so no
    // handle's lock is taken while mutex_ is held; handles already released or holding a result
    // are left unchanged.
    std::map<GoalUUID, std::weak_ptr<GoalHandle>> handles;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handles.swap(goal_handles_);
    }
    for (auto& entry : handles) {
      if (auto handle = entry.second.lock()) {
        handle->invalidate(exceptions::UnawareGoalHandleError());
      }
    }
  }

  std::shared_future<typename GoalHandle::SharedPtr> async_send_goal(
      const Goal& goal, const SendGoalOptions& options = SendGoalOptions()) {
    typename ActionT::Impl::SendGoalService::Request request;
    request.goal_id.uuid = generate_goal_id();
    request.goal = goal;
    const GoalUUID goal_id = request.goal_id.uuid;
    std::shared_future<typename GoalHandle::SharedPtr> future;
    {
      // Kept until answered: a goal nobody answers leaves its future pending, not broken.
      std::lock_guard<std::mutex> lock(mutex_);
      // The entry is inserted before the request goes out, so the posted goal response always
      // finds it.
      auto& pending = pending_goals_[goal_id];
      pending.options = options;
      future = pending.promise.get_future().share();
    }
    // Prunes handles the user has dropped, so goal_handles_ does not collect expired entries
    // across many sends.
    forget_released_goals();
    // With no server under this name nothing is sent, and the pending entry and its future stay in
    // place.
    if (auto server = find_server()) {
      server->receive_goal_request(
          request, reply_with<typename ActionT::Impl::SendGoalService::Response>(
                       this->kGoalResponse, [goal_id](Client& self, const auto& response) {
                         self.handle_goal_response(goal_id, response);
                       }));
    }
    return future;
  }

  std::shared_future<WrappedResult> async_get_result(typename GoalHandle::SharedPtr goal_handle,
                                                     ResultCallback result_callback = nullptr) {
    // Throws UnknownGoalHandleError for a null handle, one from another client, or one whose
    // result already arrived, since handle_result_response removes it from goal_handles_.
    require_known(goal_handle);
    auto future = goal_handle->async_get_result();  // rethrows for an invalidated handle
    if (result_callback) {
      // Replaces the result callback given in the send options for this goal.
      goal_handle->set_result_callback(std::move(result_callback));
    }
    // A second call sends no second request, because request_result checks the handle's result
    // awareness first.
    request_result(goal_handle);
    return future;
  }

  std::shared_future<typename CancelResponse::SharedPtr> async_cancel_goal(
      typename GoalHandle::SharedPtr goal_handle, CancelCallback cancel_callback = nullptr) {
    require_known(goal_handle);
    CancelRequest request;
    request.goal_info.goal_id.uuid = goal_handle->get_goal_id();
    return send_cancel_request(request, std::move(cancel_callback));
  }

  std::shared_future<typename CancelResponse::SharedPtr> async_cancel_all_goals(
      CancelCallback cancel_callback = nullptr) {
    // A default request has a zero goal id and zero stamp, which the action protocol reads as
    // cancel every goal.
    return send_cancel_request(CancelRequest(), std::move(cancel_callback));
  }

  std::shared_future<typename CancelResponse::SharedPtr> async_cancel_goals_before(
      const rclcpp::Time& stamp, CancelCallback cancel_callback = nullptr) {
    CancelRequest request;
    // With a zero goal id and this stamp, the protocol asks the server to cancel goals accepted at
    // or before the stamp.
    request.goal_info.stamp = stamp;
    return send_cancel_request(request, std::move(cancel_callback));
  }

  // Feedback and status arrive here from the server's thread.
  void receive_feedback(const typename ActionT::Impl::FeedbackMessage& message) override {
    // The message is copied into the task so it outlives the server's call.
    this->post([this, message]() { handle_feedback(message); }, this->kFeedback);
  }

  void receive_status(const action_msgs::msg::GoalStatusArray& message) override {
    this->post([this, message]() { handle_status(message); }, this->kStatus);
  }

 protected:
  bool server_exists() const override { return find_server() != nullptr; }

 private:
  struct PendingGoal {
    std::promise<typename GoalHandle::SharedPtr> promise;
    SendGoalOptions options;
  };

  std::shared_ptr<detail::ServerPort<ActionT>> find_server() const {
    return rclcpp::detail::Graph::instance().find<detail::ServerPort<ActionT>>(action_name_);
  }

  // A reply that queues handler(*this, response) for this client's executor, if it still exists.
  template <typename ResponseT, typename HandlerT>
  detail::Reply<ResponseT> reply_with(rclcpp::detail::EventClass event_class, HandlerT handler) {
    std::weak_ptr<Client> weak_self = std::static_pointer_cast<Client>(
        static_cast<rclcpp::detail::Entity*>(this)->shared_from_this());
    return [weak_self, event_class, handler](const ResponseT& response) {
      // The reply holds the client weakly, so a response arriving after the client is gone is
      // dropped instead of reaching it.
      if (auto self = weak_self.lock()) {
        Client* raw = self.get();
        // The handler is queued rather than run on the server's thread, so responses are handled
        // on the client's executor under the given event class.
        self->post([raw, handler, response]() { handler(*raw, response); }, event_class);
      }
    };
  }

  typename GoalHandle::SharedPtr find_handle(const GoalUUID& goal_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = goal_handles_.find(goal_id);
    // An id whose handle the user has released yields nullptr, just like an unknown id.
    return found == goal_handles_.end() ? nullptr : found->second.lock();
  }

  void require_known(const typename GoalHandle::SharedPtr& goal_handle) {
    // Comparing pointers rejects a different handle object that carries the same goal id.
    if (!goal_handle || find_handle(goal_handle->get_goal_id()) != goal_handle) {
      throw exceptions::UnknownGoalHandleError();
    }
  }

  void forget_released_goals() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = goal_handles_.begin(); it != goal_handles_.end();) {
      it = it->second.expired() ? goal_handles_.erase(it) : std::next(it);
    }
  }

  void handle_goal_response(const GoalUUID& goal_id,
                            const typename ActionT::Impl::SendGoalService::Response& response) {
    // With nothing pending for this id the goal was already answered or never sent from here, and
    // the response is dropped.
    auto pending = rclcpp::detail::take_entry(mutex_, pending_goals_, goal_id);
    if (!pending) {
      return;
    }
    if (!response.accepted) {
      // Rejection completes the future and the callback with nullptr and records no handle.
      pending->promise.set_value(nullptr);
      if (pending->options.goal_response_callback) {
        pending->options.goal_response_callback(nullptr);
      }
      return;
    }
    GoalInfo info;
    info.goal_id.uuid = goal_id;
    info.stamp = response.stamp;
    // The goal stamp comes from the server's response, not from the time of sending.
    typename GoalHandle::SharedPtr handle(
        new GoalHandle(info, pending->options.feedback_callback, pending->options.result_callback));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Registered before the promise is fulfilled, so a caller woken by the future can already
      // pass the handle to async_get_result or async_cancel_goal.
      goal_handles_[goal_id] = handle;
    }
    pending->promise.set_value(handle);
    if (pending->options.goal_response_callback) {
      pending->options.goal_response_callback(handle);
    }
    // A result callback in the options triggers the result request right away, without
    // async_get_result.
    if (pending->options.result_callback) {
      request_result(handle);
    }
  }

  void request_result(const typename GoalHandle::SharedPtr& goal_handle) {
    // Setting awareness and reading the old value in one locked step means at most one result
    // request per handle goes out through here.
    if (goal_handle->set_result_awareness(true)) {
      return;  // already requested
    }
    typename ActionT::Impl::GetResultService::Request request;
    request.goal_id.uuid = goal_handle->get_goal_id();
    if (auto server = find_server()) {
      server->receive_result_request(
          request, reply_with<typename ActionT::Impl::GetResultService::Response>(
                       this->kResultResponse,
                       [goal_id = request.goal_id.uuid](Client& self, const auto& response) {
                         self.handle_result_response(goal_id, response);
                       }));
    }
  }

  void handle_result_response(const GoalUUID& goal_id,
                              const typename ActionT::Impl::GetResultService::Response& response) {
    // A result for a released or unknown goal is dropped.
    auto handle = find_handle(goal_id);
    if (!handle) {
      return;
    }
    WrappedResult wrapped{};
    wrapped.goal_id = goal_id;
    // ResultCode values equal the GoalStatus constants, so the status number maps directly;
    // STATUS_SUCCEEDED becomes ResultCode::SUCCEEDED.
    wrapped.code = static_cast<ResultCode>(response.status);
    wrapped.result = std::make_shared<typename ActionT::Result>(response.result);
    handle->set_result(wrapped);
    std::lock_guard<std::mutex> lock(mutex_);
    // Once the result is in, the handle is forgotten: later feedback and status for this id are
    // dropped and require_known rejects it.
    goal_handles_.erase(goal_id);
  }

  void handle_feedback(const typename ActionT::Impl::FeedbackMessage& message) {
    auto handle = find_handle(message.goal_id.uuid);
    if (handle) {
      handle->call_feedback_callback(handle, std::make_shared<const Feedback>(message.feedback));
    }
  }

  void handle_status(const action_msgs::msg::GoalStatusArray& message) {
    for (const auto& status : message.status_list) {
      if (auto handle = find_handle(status.goal_info.goal_id.uuid)) {
        // Status entries for ids this client does not track are skipped; if an id appears twice in
        // one message, the last entry wins.
        handle->set_status(status.status);
      }
    }
  }

  std::shared_future<typename CancelResponse::SharedPtr> send_cancel_request(
      const CancelRequest& request, CancelCallback cancel_callback) {
    std::shared_future<typename CancelResponse::SharedPtr> future;
    int64_t cancel_id = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Cancel ids start at 1 and are local to this client; they only pair responses with pending
      // promises and are not sent to the server.
      cancel_id = ++last_cancel_id_;
      auto& pending = pending_cancels_[cancel_id];
      pending.callback = std::move(cancel_callback);
      future = pending.promise.get_future().share();
    }
    if (auto server = find_server()) {
      server->receive_cancel_request(
          request,
          reply_with<CancelResponse>(this->kCancelResponse,
                                     [cancel_id](Client& self, const CancelResponse& response) {
                                       self.handle_cancel_response(cancel_id, response);
                                     }));
    }
    return future;
  }

  void handle_cancel_response(int64_t cancel_id, const CancelResponse& response) {
    // A response whose id is no longer pending is ignored, so each cancel promise is set at most
    // once.
    auto pending = rclcpp::detail::take_entry(mutex_, pending_cancels_, cancel_id);
    if (!pending) {
      return;
    }
    auto shared = std::make_shared<CancelResponse>(response);
    pending->promise.set_value(shared);
    if (pending->callback) {
      pending->callback(shared);
    }
  }

  struct PendingCancel {
    std::promise<typename CancelResponse::SharedPtr> promise;
    CancelCallback callback;
  };

  // Guards the three maps and the cancel counter below; it is not held while user callbacks or
  // goal handle methods run.
  std::mutex mutex_;
  std::map<GoalUUID, PendingGoal> pending_goals_;
  int64_t last_cancel_id_ = 0;
  std::map<int64_t, PendingCancel> pending_cancels_;
  // Weak so the client never keeps a goal handle alive; entries are removed on result or pruned
  // once expired.
  std::map<GoalUUID, std::weak_ptr<GoalHandle>> goal_handles_;
};

}  // namespace rclcpp_action

#endif  // RCLCPP_ACTION__CLIENT_HPP_
