/*
 * Drives rclcpp_action clients against test servers: goal round trips, results, cancels, feedback,
 * and the order in which a private executor hands action events to callbacks. ActionFixture gives
 * each test a client node whose action client lives in group_ on the base fixture's private
 * executor_, plus a server of type ServerT on "test_action". Its send and result_of helpers spin
 * only that executor until a future completes. ActionRoundTrip scripts a SimActionServer by
 * pushing one GoalScript before each goal. ManualRoundTrip lets the test end goals itself through
 * the server's handles, records client callbacks into events_, then spins in a chosen way to
 * expose their order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eventually.hpp"
#include "manual_action_server.hpp"
#include "rclcpp/rclcpp.hpp"
#include "rclcpp_action/rclcpp_action.hpp"
#include "ros_fixture.hpp"
#include "sim_action_server.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/lift_free.hpp"

using namespace std::chrono_literals;
using LiftFree = velmora_nav_protocol::action::LiftFree;
using Controller = velmora_nav_protocol::action::Controller;
using GoalHandle = rclcpp_action::ClientGoalHandle<LiftFree>;
using ControllerHandle = rclcpp_action::ClientGoalHandle<Controller>;
using Script = velmora::test::GoalScript<LiftFree>;
using velmora::testing::awaitDelivery;
using velmora::testing::eventually;

namespace {

// Scripted outcome for the LiftFree server; only is_free is set, and the tests read only that
// field back.
LiftFree::Result free_result(bool is_free) {
  LiftFree::Result result;
  result.is_free = is_free;
  return result;
}

// A client node whose action client runs only in a private executor, as the system's
// action nodes do, and a server of type ServerT for it.
template <typename ActionT, typename ServerT>
class ActionFixture : public PrivateExecutorTest {
 protected:
  using Handle = rclcpp_action::ClientGoalHandle<ActionT>;

  // RosTest::SetUp runs before start, which creates the node_, group_ and executor_ used below.
  // The server exists before the client looks for it, and the 5 s discovery wait is asserted so a
  // later send cannot race an undiscovered server.
  void SetUp() override {
    RosTest::SetUp();
    start("client_node", rclcpp::CallbackGroupType::MutuallyExclusive, false);
    server_ = std::make_unique<ServerT>("test_action");
    client_ = rclcpp_action::create_client<ActionT>(node_, "test_action", group_);
    ASSERT_TRUE(client_->wait_for_action_server(5s));
  }

  // The client and server are released before the base fixture's teardown runs.
  void TearDown() override {
    client_.reset();
    server_.reset();
    PrivateExecutorTest::TearDown();
  }

  // Spins only the private executor, since the client's callbacks are in its group. Returns the
  // client goal handle, which is null when the server rejects the goal.
  typename Handle::SharedPtr send(
      const typename ActionT::Goal& goal,
      typename rclcpp_action::Client<ActionT>::SendGoalOptions options = {}) {
    auto future = client_->async_send_goal(goal, options);
    EXPECT_EQ(executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
    return future.get();
  }

  // The WrappedResult carries the result code, the goal id and the result message, which the tests
  // compare with the handle.
  typename Handle::WrappedResult result_of(const typename Handle::SharedPtr& handle) {
    auto future = client_->async_get_result(handle);
    EXPECT_EQ(executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
    return future.get();
  }

  std::unique_ptr<ServerT> server_;
  typename rclcpp_action::Client<ActionT>::SharedPtr client_;
};

class ActionRoundTrip : public ActionFixture<LiftFree, velmora::test::SimActionServer<LiftFree>> {};

// Controller feedback whose one flag lets events_ tell successive feedbacks apart.
std::shared_ptr<Controller::Feedback> progress(bool is_success) {
  auto feedback = std::make_shared<Controller::Feedback>();
  feedback->is_success = is_success;
  return feedback;
}

// A client of a server whose goals the test ends by hand, recording the callbacks it sees.
class ManualRoundTrip
    : public ActionFixture<Controller, velmora::testing::ManualActionServer<Controller>> {
 protected:
  // Both callbacks append to events_ in the order the executor runs them. Setting result_callback
  // makes rclcpp ask for the result as soon as the goal is accepted, so the result needs no
  // separate request.
  rclcpp_action::Client<Controller>::SendGoalOptions recording_options() {
    rclcpp_action::Client<Controller>::SendGoalOptions options;
    options.feedback_callback = [this](auto, std::shared_ptr<const Controller::Feedback> fb) {
      events_.push_back(fb->is_success ? "feedback:true" : "feedback:false");
    };
    options.result_callback = [this](const ControllerHandle::WrappedResult& result) {
      events_.push_back(result.code == rclcpp_action::ResultCode::SUCCEEDED ? "succeeded"
                                                                            : "other result");
    };
    return options;
  }

  // An accepted goal whose callbacks record into events_: the client's and the server's handle.
  std::pair<ControllerHandle::SharedPtr,
            std::shared_ptr<rclcpp_action::ServerGoalHandle<Controller>>>
  recorded_goal() {
    // goal(0) is the server-side handle of the first goal the manual server received, so the test
    // can publish feedback and end it.
    auto handle = send(Controller::Goal(), recording_options());
    return {handle, server_->goal(0)};
  }

  std::vector<std::string> events_;
};

}  // namespace

TEST_F(ActionRoundTrip, TerminalOutcomesReachTheClient) {
  // status holds raw action_msgs GoalStatus values: 4 is SUCCEEDED and 6 is ABORTED.
  struct Case {
    Script script;
    rclcpp_action::ResultCode code;
    int8_t status;
    bool is_free;
  };
  const std::vector<Case> cases = {
      {Script::succeed(free_result(true)), rclcpp_action::ResultCode::SUCCEEDED, 4, true},
      {Script::abort(free_result(false)), rclcpp_action::ResultCode::ABORTED, 6, false},
      {Script::succeed(free_result(true)).after(50ms), rclcpp_action::ResultCode::SUCCEEDED, 4,
       true},
  };
  for (const auto& c : cases) {
    // Each pass pushes the script for the goal it sends next; the third case also checks that a
    // delayed success still arrives.
    server_->push(c.script);
    LiftFree::Goal goal;
    goal.goal_pose.header.frame_id = "floor_" + std::to_string(static_cast<int>(c.code));
    auto handle = send(goal);
    ASSERT_TRUE(handle);
    const auto wrapped = result_of(handle);
    EXPECT_EQ(wrapped.code, c.code);
    EXPECT_EQ(wrapped.goal_id, handle->get_goal_id());
    ASSERT_TRUE(wrapped.result);
    EXPECT_EQ(wrapped.result->is_free, c.is_free);
    // After the result arrives, the client handle's status matches the terminal state the server
    // reported.
    EXPECT_EQ(handle->get_status(), c.status);
    EXPECT_EQ(server_->goals().back().goal_pose.header.frame_id, goal.goal_pose.header.frame_id);
    // The client forgot the goal with its result.
    EXPECT_THROW(client_->async_cancel_goal(handle),
                 rclcpp_action::exceptions::UnknownGoalHandleError);
  }
}

TEST_F(ActionRoundTrip, RejectedGoalGivesAnEmptyHandle) {
  server_->push(Script::reject());
  bool callback_saw_null = false;
  rclcpp_action::Client<LiftFree>::SendGoalOptions options;
  // Rejection is reported twice: the callback gets a null handle, and send returns null.
  options.goal_response_callback = [&](GoalHandle::SharedPtr handle) {
    callback_saw_null = !handle;
  };
  EXPECT_EQ(send(LiftFree::Goal(), options), nullptr);
  EXPECT_TRUE(callback_saw_null);
}

// Three feedbacks and the result (requested on acceptance) are queued before the client spins:
// spin_some, and a single pass of spin_until_future_complete, take one event of the action
// client each; spin_all takes the rest, feedback first.
TEST_F(ManualRoundTrip, SpinSomeTakesOneActionEventAndSpinAllTakesTheRest) {
  auto [handle, goal] = recorded_goal();
  ASSERT_TRUE(handle && goal);
  for (bool is_success : {false, true, false}) {
    // Three feedbacks (false, true, false) and then the result are all made ready before any spin,
    // so only the executor decides their order.
    goal->publish_feedback(progress(is_success));
  }
  goal->succeed(std::make_shared<Controller::Result>());
  awaitDelivery();

  // One event per call: only the first feedback is handled.
  executor_->spin_some();
  EXPECT_EQ(events_, (std::vector<std::string>{"feedback:false"}));
  // This promise is never set, so a 0 s spin_until_future_complete makes a single pass, takes
  // exactly one more event and returns TIMEOUT.
  std::promise<void> never;
  EXPECT_EQ(executor_->spin_until_future_complete(never.get_future().share(), 0s),
            rclcpp::FutureReturnCode::TIMEOUT);
  EXPECT_EQ(events_, (std::vector<std::string>{"feedback:false", "feedback:true"}));
  // With 0 s, spin_all keeps going until nothing is ready: the last feedback and then the result.
  executor_->spin_all(0s);
  EXPECT_EQ(events_, (std::vector<std::string>{"feedback:false", "feedback:true", "feedback:false",
                                               "succeeded"}));
}

// The cancel response arrives before the feedback, yet the feedback is taken first.
TEST_F(ManualRoundTrip, ActionEventsAreTakenByPriorityNotArrival) {
  auto [handle, goal] = recorded_goal();
  ASSERT_TRUE(handle && goal);
  // The cancel response's callback records into the same events_ list, so its place relative to
  // feedback is visible.
  client_->async_cancel_goal(handle, [this](auto) { events_.push_back("cancel response"); });
  // Waits until the server has accepted the cancel, so the cancel response is on its way before
  // the feedback is published.
  ASSERT_TRUE(eventually([server_goal = goal]() { return server_goal->is_canceling(); }));
  awaitDelivery();  // the cancel response, sent after the goal turned CANCELING
  goal->publish_feedback(progress(true));
  awaitDelivery();

  // Though the feedback arrived after the cancel response, the first event taken is the feedback.
  executor_->spin_some();
  EXPECT_EQ(events_, (std::vector<std::string>{"feedback:true"}));
  executor_->spin_all(5s);
  EXPECT_EQ(events_, (std::vector<std::string>{"feedback:true", "cancel response"}));
  // The cancel was accepted but the server never ended the goal, so it stays CANCELING.
  EXPECT_EQ(handle->get_status(), action_msgs::msg::GoalStatus::STATUS_CANCELING);
}

// Feedback and status ready together with the goal response are taken before it, while the
// goal is still unknown to the client, and are lost: the goal stays ACCEPTED.
TEST_F(ManualRoundTrip, FeedbackReadyWithTheGoalResponseIsDropped) {
  auto options = recording_options();
  // The goal is sent without spinning, so the client has not yet seen the goal response when
  // feedback follows.
  auto future = client_->async_send_goal(Controller::Goal(), options);
  // The manual server already holds the goal, so feedback can be published before the client knows
  // the goal id.
  auto goal = server_->goal(0);
  ASSERT_NE(goal, nullptr);
  goal->publish_feedback(progress(true));
  awaitDelivery();

  // Completing this future takes the goal response; the earlier feedback was handled in the same
  // spin while the goal id was still unknown.
  ASSERT_EQ(executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
  ASSERT_TRUE(future.get());
  executor_->spin_all(5s);
  // Neither the dropped feedback nor a status update reached a callback or the handle.
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(future.get()->get_status(), action_msgs::msg::GoalStatus::STATUS_ACCEPTED);
}

TEST_F(ManualRoundTrip, SpinAllRejectsANegativeDuration) {
  try {
    // A negative limit is refused with std::invalid_argument before any work is done; the exact
    // message is checked below.
    executor_->spin_all(-1ns);
    FAIL() << "negative duration accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "max_duration must be greater than or equal to 0");
  }
  // A zero limit is valid, and with no pending work the call does not block.
  executor_->spin_all(0s);  // nothing ready: returns at once
}

// rclcpp holds a goal handle's lock while that goal's feedback and result callbacks run, so
// asking the handle from inside them deadlocks there. The bundled layer throws instead.
TEST_F(ManualRoundTrip, AskingTheHandleInsideItsOwnCallbackFailsLoudly) {
  ControllerHandle::SharedPtr handle;
  std::vector<std::string> errors;
  // Runs all three handle queries and records either "answered" or the logic_error text, so each
  // query is checked separately.
  const auto ask = [&](const char* when) {
    for (const auto& query : std::vector<std::function<void()>>{
             [&]() { handle->get_status(); }, [&]() { handle->is_feedback_aware(); },
             [&]() { handle->is_result_aware(); }}) {
      try {
        query();
        errors.push_back(std::string(when) + ": answered");
      } catch (const std::logic_error& error) {
        errors.push_back(std::string(when) + ": " + error.what());
      }
    }
  };
  rclcpp_action::Client<Controller>::SendGoalOptions options;
  // Both callbacks query the same handle whose callback is running.
  options.feedback_callback = [&](auto, auto) { ask("feedback"); };
  options.result_callback = [&](const auto&) { ask("result"); };
  handle = send(Controller::Goal(), options);
  ASSERT_TRUE(handle);
  auto goal = server_->goal(0);
  ASSERT_NE(goal, nullptr);
  goal->publish_feedback(progress(true));
  goal->succeed(std::make_shared<Controller::Result>());
  awaitDelivery();
  executor_->spin_all(5s);

  // Each expected entry is "<when>: ClientGoalHandle::<query>" + tail, e.g. "feedback:
  // ClientGoalHandle::get_status() called inside this goal's own ...".
  const std::string tail =
      "() called inside this goal's own feedback or result callback: rclcpp holds the goal "
      "handle's lock there, so this call would deadlock on rclcpp";
  std::vector<std::string> expected;
  for (const char* when : {"feedback", "result"}) {
    for (const char* query : {"get_status", "is_feedback_aware", "is_result_aware"}) {
      expected.push_back(std::string(when) + ": ClientGoalHandle::" + query + tail);
    }
  }
  // Six entries, feedback first and then result, each with the three queries in order; any
  // "answered" entry breaks the match.
  EXPECT_EQ(errors, expected);
  // Once outside its callbacks, the same handle answers normally and shows the final state.
  EXPECT_EQ(handle->get_status(), action_msgs::msg::GoalStatus::STATUS_SUCCEEDED);
}

TEST_F(ActionRoundTrip, CancelOfAnExecutingGoalEndsItCanceled) {
  // hold keeps the goal executing until a cancel arrives; the held result reports is_free false.
  server_->push(Script::hold(free_result(false)));
  auto handle = send(LiftFree::Goal());
  ASSERT_TRUE(handle);
  auto cancel = client_->async_cancel_goal(handle);
  ASSERT_EQ(executor_->spin_until_future_complete(cancel, 5s), rclcpp::FutureReturnCode::SUCCESS);
  // The cancel is accepted and names exactly this goal by its UUID.
  EXPECT_EQ(cancel.get()->return_code, action_msgs::srv::CancelGoal::Response::ERROR_NONE);
  ASSERT_EQ(cancel.get()->goals_canceling.size(), 1u);
  EXPECT_EQ(cancel.get()->goals_canceling[0].goal_id.uuid, handle->get_goal_id());
  EXPECT_EQ(result_of(handle).code, rclcpp_action::ResultCode::CANCELED);
  // The server saw the cancel request exactly once.
  EXPECT_EQ(server_->cancel_requests(), 1u);
}

TEST_F(ActionRoundTrip, RefusedCancelKeepsTheGoalRunning) {
  // refuse_cancel makes the server answer the cancel with ERROR_REJECTED while the goal keeps
  // running.
  server_->push(Script::hold().refuse_cancel());
  auto handle = send(LiftFree::Goal());
  ASSERT_TRUE(handle);
  auto cancel = client_->async_cancel_goal(handle);
  ASSERT_EQ(executor_->spin_until_future_complete(cancel, 5s), rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_EQ(cancel.get()->return_code, action_msgs::srv::CancelGoal::Response::ERROR_REJECTED);
  executor_->spin_all(5s);
  // Still running; EXECUTING only if the status sent with the acceptance came after the answer.
  EXPECT_THAT(handle->get_status(), ::testing::AnyOf(1, 2));
}

TEST_F(ActionRoundTrip, GoalIdsAreRandomAndDistinct) {
  auto first = send(LiftFree::Goal());
  auto second = send(LiftFree::Goal());
  ASSERT_TRUE(first && second);
  // Two goals sent one after another get different ids.
  EXPECT_NE(first->get_goal_id(), second->get_goal_id());
  EXPECT_NE(first->get_goal_id(), rclcpp_action::GoalUUID{});
}

TEST_F(ActionRoundTrip, SilentOrVanishedServerNeverAnswers) {
  // The silent script never answers the goal, so the goal future only times out.
  server_->push(Script::silent());
  auto silent = client_->async_send_goal(LiftFree::Goal());
  EXPECT_EQ(executor_->spin_until_future_complete(silent, 100ms),
            rclcpp::FutureReturnCode::TIMEOUT);
  server_->push(Script::hold());
  // With the server gone, the client sees it as not ready, and a new goal gets no answer instead
  // of an error.
  server_.reset();
  EXPECT_TRUE(eventually([&]() { return !client_->action_server_is_ready(); }));
  EXPECT_FALSE(client_->wait_for_action_server(0s));
  auto unanswered = client_->async_send_goal(LiftFree::Goal());
  EXPECT_EQ(executor_->spin_until_future_complete(unanswered, 100ms),
            rclcpp::FutureReturnCode::TIMEOUT);
}

TEST_F(ActionRoundTrip, DroppedClientInvalidatesItsHandles) {
  server_->push(Script::hold());
  auto handle = send(LiftFree::Goal());
  ASSERT_TRUE(handle);
  // Dropping the last client reference invalidates its handles, which then report status 0,
  // UNKNOWN.
  client_.reset();
  // A server thread posting a reply holds the client for that moment, so the last reference,
  // and with it the invalidation, may go a little later on that thread.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  // Polls for up to 2 s, because the invalidation may happen on a server thread that briefly held
  // the client.
  while (handle->get_status() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(handle->get_status(), 0);
}

TEST_F(ActionRoundTrip, ServerGoalHandleStateMachineIsStrict) {
  // A separate node and executor for the server, so its execute callback runs on this thread
  // inside the spin below.
  auto server_node = std::make_shared<rclcpp::Node>("strict_server");
  std::string error;
  std::promise<void> server_done;
  auto server = rclcpp_action::create_server<LiftFree>(
      server_node, "strict",
      [](const rclcpp_action::GoalUUID&, std::shared_ptr<const LiftFree::Goal>) {
        return rclcpp_action::GoalResponse::ACCEPT_AND_EXECUTE;
      },
      [](std::shared_ptr<rclcpp_action::ServerGoalHandle<LiftFree>>) {
        return rclcpp_action::CancelResponse::ACCEPT;
      },
      [&](std::shared_ptr<rclcpp_action::ServerGoalHandle<LiftFree>> handle) {
        try {
          // ACCEPT_AND_EXECUTE already moved the goal to EXECUTING, so a second execute is an
          // invalid transition; the message is kept for the check at the end.
          handle->execute();
        } catch (const rclcpp::exceptions::RCLError& e) {
          error = e.what();
        }
        // Canceled is refused because the goal is not CANCELING. Succeed is valid, and after it
        // even abort is refused, since the goal is terminal.
        EXPECT_THROW(handle->canceled(nullptr), rclcpp::exceptions::RCLError);
        handle->succeed(std::make_shared<LiftFree::Result>());
        EXPECT_THROW(handle->abort(nullptr), rclcpp::exceptions::RCLError);
        // Lets the server executor's spin below return as soon as the execute callback is done.
        server_done.set_value();
      });
  rclcpp::executors::SingleThreadedExecutor server_executor;
  server_executor.add_node(server_node);
  auto client = rclcpp_action::create_client<LiftFree>(node_, "strict", group_);
  ASSERT_TRUE(client->wait_for_action_server(5s));
  auto future = client->async_send_goal(LiftFree::Goal());
  ASSERT_EQ(server_executor.spin_until_future_complete(server_done.get_future(), 5s),
            rclcpp::FutureReturnCode::SUCCESS);
  // The goal response is taken by the client's own private executor, not by the server's.
  EXPECT_EQ(executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
  // rfind(prefix, 0) == 0 is a starts-with test; the message goes on after "at " with a location.
  EXPECT_EQ(
      error.rfind(
          "goal_handle attempted invalid transition from state EXECUTING with event EXECUTE, at ",
          0),
      0u)
      << error;
}

TEST_F(ActionRoundTrip, EmptyActionNameIsAnRclError) {
  try {
    // An empty name fails when the client derives its goal service name from it, and the failure
    // is an RCLError thrown by the constructor.
    rclcpp_action::create_client<LiftFree>(node_, "", group_);
    FAIL() << "empty action name accepted";
  } catch (const rclcpp::exceptions::RCLError& error) {
    EXPECT_EQ(
        std::string(error.what())
            .rfind("could not initialize rcl action client: failed to get goal service name, at ",
                   0),
        0u)
        << error.what();
  }
}
