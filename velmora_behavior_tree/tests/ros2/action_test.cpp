#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
using Script = velmora::test::GoalScript<LiftFree>;

namespace {

LiftFree::Result free_result(bool is_free) {
  LiftFree::Result result;
  result.is_free = is_free;
  return result;
}

// A client node whose action client runs only in a private executor, as the system's
// action nodes do.
template <typename ActionT>
class ActionFixture : public PrivateExecutorTest {
 protected:
  using Handle = rclcpp_action::ClientGoalHandle<ActionT>;

  void SetUp() override {
    RosTest::SetUp();
    start("client_node", rclcpp::CallbackGroupType::MutuallyExclusive, false);
    server_ = std::make_unique<velmora::test::SimActionServer<ActionT>>("sim_action");
    client_ = rclcpp_action::create_client<ActionT>(node_, "sim_action", group_);
    ASSERT_TRUE(client_->wait_for_action_server(5s));
  }

  void TearDown() override {
    client_.reset();
    server_.reset();
    PrivateExecutorTest::TearDown();
  }

  typename Handle::SharedPtr send(
      const typename ActionT::Goal& goal,
      typename rclcpp_action::Client<ActionT>::SendGoalOptions options = {}) {
    auto future = client_->async_send_goal(goal, options);
    EXPECT_EQ(executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
    return future.get();
  }

  typename Handle::WrappedResult result_of(const typename Handle::SharedPtr& handle) {
    auto future = client_->async_get_result(handle);
    EXPECT_EQ(executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
    return future.get();
  }

  std::unique_ptr<velmora::test::SimActionServer<ActionT>> server_;
  typename rclcpp_action::Client<ActionT>::SharedPtr client_;
};

class ActionRoundTrip : public ActionFixture<LiftFree> {};

class ControllerRoundTrip : public ActionFixture<Controller> {};

}  // namespace

TEST_F(ActionRoundTrip, TerminalOutcomesReachTheClient) {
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
  options.goal_response_callback = [&](GoalHandle::SharedPtr handle) {
    callback_saw_null = !handle;
  };
  EXPECT_EQ(send(LiftFree::Goal(), options), nullptr);
  EXPECT_TRUE(callback_saw_null);
}

TEST_F(ControllerRoundTrip, QueuedFeedbackThenResultRunInOneSpinSome) {
  std::vector<Controller::Feedback> feedback(3);
  feedback[1].is_success = true;
  server_->push(velmora::test::GoalScript<Controller>::succeed().with_feedback(feedback));
  std::vector<std::string> events;
  rclcpp_action::Client<Controller>::SendGoalOptions options;
  options.feedback_callback = [&](Handle::SharedPtr handle,
                                  std::shared_ptr<const Controller::Feedback> fb) {
    EXPECT_EQ(handle->get_status(), 2);  // EXECUTING, and no deadlock on the handle's lock
    events.push_back(fb->is_success ? "feedback:true" : "feedback:false");
  };
  options.result_callback = [&](const Handle::WrappedResult& result) {
    events.push_back(result.code == rclcpp_action::ResultCode::SUCCEEDED ? "succeeded" : "other");
  };
  Controller::Goal goal;
  goal.controller_id = "follow_path";
  auto handle = send(goal, options);
  ASSERT_TRUE(handle);
  EXPECT_TRUE(handle->is_result_aware());
  EXPECT_TRUE(handle->is_feedback_aware());
  ASSERT_TRUE(server_->wait_for_finished(1));
  // The server answers the parked result request on its own thread right after finishing.
  std::this_thread::sleep_for(300ms);
  executor_->spin_some();
  EXPECT_EQ(events, (std::vector<std::string>{"feedback:false", "feedback:true", "feedback:false",
                                              "succeeded"}));
  EXPECT_EQ(server_->goals().at(0).controller_id, "follow_path");
}

TEST_F(ActionRoundTrip, CancelOfAnExecutingGoalEndsItCanceled) {
  server_->push(Script::hold(free_result(false)));
  auto handle = send(LiftFree::Goal());
  ASSERT_TRUE(handle);
  auto cancel = client_->async_cancel_goal(handle);
  ASSERT_EQ(executor_->spin_until_future_complete(cancel, 5s), rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_EQ(cancel.get()->return_code, action_msgs::srv::CancelGoal::Response::ERROR_NONE);
  ASSERT_EQ(cancel.get()->goals_canceling.size(), 1u);
  EXPECT_EQ(cancel.get()->goals_canceling[0].goal_id.uuid, handle->get_goal_id());
  EXPECT_EQ(result_of(handle).code, rclcpp_action::ResultCode::CANCELED);
  EXPECT_EQ(server_->cancel_requests(), 1u);
}

TEST_F(ActionRoundTrip, RefusedCancelKeepsTheGoalRunning) {
  server_->push(Script::hold().refuse_cancel());
  auto handle = send(LiftFree::Goal());
  ASSERT_TRUE(handle);
  auto cancel = client_->async_cancel_goal(handle);
  ASSERT_EQ(executor_->spin_until_future_complete(cancel, 5s), rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_EQ(cancel.get()->return_code, action_msgs::srv::CancelGoal::Response::ERROR_REJECTED);
  executor_->spin_some();
  EXPECT_EQ(handle->get_status(), 2);
}

TEST_F(ActionRoundTrip, GoalIdsAreRandomAndDistinct) {
  auto first = send(LiftFree::Goal());
  auto second = send(LiftFree::Goal());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->get_goal_id(), second->get_goal_id());
  EXPECT_NE(first->get_goal_id(), rclcpp_action::GoalUUID{});
}

TEST_F(ActionRoundTrip, SilentOrVanishedServerNeverAnswers) {
  server_->push(Script::silent());
  auto silent = client_->async_send_goal(LiftFree::Goal());
  EXPECT_EQ(executor_->spin_until_future_complete(silent, 100ms),
            rclcpp::FutureReturnCode::TIMEOUT);
  server_->push(Script::hold());
  server_.reset();
  EXPECT_FALSE(client_->action_server_is_ready());
  EXPECT_FALSE(client_->wait_for_action_server(0s));
  auto unanswered = client_->async_send_goal(LiftFree::Goal());
  EXPECT_EQ(executor_->spin_until_future_complete(unanswered, 100ms),
            rclcpp::FutureReturnCode::TIMEOUT);
}

TEST_F(ActionRoundTrip, DroppedClientInvalidatesItsHandles) {
  server_->push(Script::hold());
  auto handle = send(LiftFree::Goal());
  ASSERT_TRUE(handle);
  client_.reset();
  // A server thread posting a reply holds the client for that moment, so the last reference,
  // and with it the invalidation, may go a little later on that thread.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (handle->get_status() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(handle->get_status(), 0);
}

TEST_F(ActionRoundTrip, ServerGoalHandleStateMachineIsStrict) {
  auto server_node = std::make_shared<rclcpp::Node>("strict_server");
  std::string error;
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
          handle->execute();
        } catch (const rclcpp::exceptions::RCLError& e) {
          error = e.what();
        }
        EXPECT_THROW(handle->canceled(nullptr), rclcpp::exceptions::RCLError);
        handle->succeed(std::make_shared<LiftFree::Result>());
        EXPECT_THROW(handle->abort(nullptr), rclcpp::exceptions::RCLError);
      });
  rclcpp::executors::SingleThreadedExecutor server_executor;
  server_executor.add_node(server_node);
  auto client = rclcpp_action::create_client<LiftFree>(node_, "strict", group_);
  auto future = client->async_send_goal(LiftFree::Goal());
  server_executor.spin_some();
  EXPECT_EQ(executor_->spin_until_future_complete(future, 5s), rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_EQ(
      error.rfind(
          "goal_handle attempted invalid transition from state EXECUTING with event EXECUTE, at ",
          0),
      0u)
      << error;
}

TEST_F(ActionRoundTrip, EmptyActionNameIsAnRclError) {
  try {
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
