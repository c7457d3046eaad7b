/*
 * Drives a SyncParametersClient on node "host" against a simulated "controller_server" that
 * declares max_speed as a double and use_filter as a bool. The client is given its own
 * SingleThreadedExecutor and adds host_ to it while it waits for answers, so host_ must not belong
 * to any other executor. SetUp does not return until the remote parameter services are visible,
 * and TearDown releases the client and the remote node before ROS is shut down. The tests cover
 * per-parameter results, timeouts that give empty lists, a missing remote, and local declaration
 * errors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "ros_fixture.hpp"
#include "sim_parameter_node.hpp"

using namespace std::chrono_literals;

namespace {

class ParameterTest : public RosTest {
 protected:
  void SetUp() override {
    RosTest::SetUp();
    remote_ = std::make_unique<velmora::test::SimParameterNode>("controller_server");
    remote_->declare("max_speed", rclcpp::ParameterValue(0.5));
    remote_->declare("use_filter", rclcpp::ParameterValue(true));
    host_ = std::make_shared<rclcpp::Node>("host");
    client_ = std::make_shared<rclcpp::SyncParametersClient>(
        std::make_shared<rclcpp::executors::SingleThreadedExecutor>(), host_, "controller_server",
        rmw_qos_profile_parameters);
    // ASSERT in SetUp stops the test before its body runs if the remote services never show up
    // within 5 s.
    ASSERT_TRUE(client_->wait_for_service(5s));
  }

  void TearDown() override {
    // Both the client and the remote node are released while the context is still up;
    // RosTest::TearDown then shuts it down.
    client_.reset();
    remote_.reset();
    RosTest::TearDown();
  }

  std::unique_ptr<velmora::test::SimParameterNode> remote_;
  rclcpp::Node::SharedPtr host_;
  rclcpp::SyncParametersClient::SharedPtr client_;
};

}  // namespace

TEST_F(ParameterTest, RemoteSetsAnswerPerParameter) {
  remote_->refuse("use_filter", "filter locked while docking");
  // Each parameter is answered on its own, in request order: a plain set, a set refused by the
  // remote, a type change from double to integer, and a name that was never declared.
  const auto results = client_->set_parameters(
      {rclcpp::Parameter("max_speed", 0.8), rclcpp::Parameter("use_filter", false),
       rclcpp::Parameter("max_speed", int64_t{2}), rclcpp::Parameter("nope", 1.0)},
      5s);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_TRUE(results[0].successful);
  EXPECT_EQ(results[0].reason, "");
  EXPECT_FALSE(results[1].successful);
  EXPECT_EQ(results[1].reason, "filter locked while docking");
  EXPECT_FALSE(results[2].successful);
  EXPECT_EQ(results[2].reason,
            "Wrong parameter type, parameter {max_speed} is of type {double}, setting it to "
            "{integer} is not allowed.");
  EXPECT_FALSE(results[3].successful);
  EXPECT_EQ(results[3].reason, "parameter 'nope' cannot be set because it was not declared");
  // The accepted value stays at 0.8 even though the other three sets failed, so the sets are not
  // all-or-nothing.
  EXPECT_DOUBLE_EQ(remote_->node()->get_parameter("max_speed").as_double(), 0.8);
  EXPECT_TRUE(remote_->node()->get_parameter("use_filter").as_bool());
  // The test expects the remote to have recorded only the one set that succeeded.
  ASSERT_EQ(remote_->accepted_sets().size(), 1u);
  const auto read_back = client_->get_parameters({"max_speed"}, 5s);
  ASSERT_EQ(read_back.size(), 1u);
  EXPECT_DOUBLE_EQ(read_back[0].as_double(), 0.8);
}

TEST_F(ParameterTest, SlowRemoteGivesAnEmptyListAfterTheTimeout) {
  remote_->delay_answers(600ms);
  const auto start = std::chrono::steady_clock::now();
  // The remote answers after 600 ms but the client gives up at 100 ms, and it reports this as an
  // empty result list rather than by throwing.
  const auto results = client_->set_parameters({rclcpp::Parameter("max_speed", 0.9)}, 100ms);
  EXPECT_TRUE(results.empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

TEST_F(ParameterTest, MissingRemoteNodeIsNotReady) {
  rclcpp::SyncParametersClient absent(std::make_shared<rclcpp::executors::SingleThreadedExecutor>(),
                                      host_, "nobody");
  EXPECT_FALSE(absent.service_is_ready());
  EXPECT_FALSE(absent.wait_for_service(50ms));
  // With no service behind "nobody", set_parameters returns an empty list once the 50 ms wait is
  // over.
  EXPECT_TRUE(absent.set_parameters({rclcpp::Parameter("x", 1.0)}, 50ms).empty());
}

TEST_F(ParameterTest, HostNodeInAnotherExecutorMakesTheCallThrow) {
  rclcpp::executors::SingleThreadedExecutor elsewhere;
  elsewhere.add_node(host_);
  try {
    // The client's attempt to add host_ to its own executor fails because elsewhere already owns
    // the node, and the error reaches the caller.
    client_->set_parameters({rclcpp::Parameter("max_speed", 0.7)}, 100ms);
    FAIL() << "set_parameters spun a node owned by another executor";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Node '/host' has already been added to an executor.");
  }
}

TEST_F(ParameterTest, LocalDeclarationErrors) {
  try {
    host_->declare_parameter("max_speed", rclcpp::ParameterValue(1.0));
    host_->declare_parameter("max_speed", rclcpp::ParameterValue(1.0));
    FAIL() << "declared twice";
  } catch (const rclcpp::exceptions::ParameterAlreadyDeclaredException& error) {
    EXPECT_STREQ(error.what(), "parameter 'max_speed' has already been declared");
  }
  // An empty name is rejected as invalid, which is a different exception from the duplicate case
  // above.
  EXPECT_THROW(host_->declare_parameter("", rclcpp::ParameterValue(1)),
               rclcpp::exceptions::InvalidParametersException);
  try {
    host_->set_parameter(rclcpp::Parameter("undeclared", 1));
    FAIL() << "undeclared set accepted";
  } catch (const rclcpp::exceptions::ParameterNotDeclaredException& error) {
    EXPECT_STREQ(error.what(), "parameter 'undeclared' cannot be set because it was not declared");
  }
  // use_sim_time exists on every node without being declared, and defaults to false.
  EXPECT_FALSE(host_->get_parameter("use_sim_time").as_bool());
  // declare_parameter returns the value it stored, which here is the default of 20.
  EXPECT_EQ(host_->declare_parameter<int>("rate", 20), 20);
  try {
    // Reading an integer parameter as a double throws; no conversion is done.
    host_->get_parameter("rate").as_double();
    FAIL() << "integer read as double";
  } catch (const rclcpp::ParameterTypeException& error) {
    EXPECT_STREQ(error.what(), "expected [double] got [integer]");
  }
}
