/*
 * Tests MapMark service clients that are created in a reentrant group handled only by executor_,
 * talking to SimMapMarkService or to a hand-made service on a separate node and executor. It
 * covers the request-to-response round trip and request ids, dropping a pending request and what
 * happens to late answers, name validation, and a server that goes away. Responses are delivered
 * only while executor_ spins, so each test drives executor_ explicitly after it sends a request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "eventually.hpp"
#include "rclcpp/rclcpp.hpp"
#include "ros_fixture.hpp"
#include "sim_map_mark_service.hpp"

using namespace std::chrono_literals;
using MapMark = velmora_nav_protocol::srv::MapMark;

namespace {

class ServiceTest : public PrivateExecutorTest {
 protected:
  void SetUp() override {
    RosTest::SetUp();
    // Unlike ExecutorTest, the group here is created with auto_add set to true.
    start("service_user", rclcpp::CallbackGroupType::Reentrant, true);
  }
  // Every client created here uses group_ so that its responses are handled by executor_.
  rclcpp::Client<MapMark>::SharedPtr make_client(const std::string& name) {
    return node_->create_client<MapMark>(name, rmw_qos_profile_services_default, group_);
  }
};

}  // namespace

TEST_F(ServiceTest, CallRoundTripCarriesRequestAndResponse) {
  velmora::test::SimMapMarkService service("/map_mark");
  service.respond(false);
  auto client = make_client("map_mark");
  // Under the root namespace, the relative name "map_mark" resolves to "/map_mark", so the client
  // and the service share that name.
  EXPECT_STREQ(client->get_service_name(), "/map_mark");
  ASSERT_TRUE(client->wait_for_service(5s));
  auto request = std::make_shared<MapMark::Request>();
  request->enable = true;
  request->mark_name = "dock";
  request->zones.resize(2);
  auto first = client->async_send_request(request);
  auto second = client->async_send_request(request);
  // Request ids start at 1 on a new client and go up by one for each send.
  EXPECT_EQ(first.request_id, 1);
  EXPECT_EQ(second.request_id, 2);
  // The second call is spun first; both answers can arrive during that spin, and the first future
  // is then already complete.
  ASSERT_EQ(executor_->spin_until_future_complete(second, 5s), rclcpp::FutureReturnCode::SUCCESS);
  ASSERT_EQ(executor_->spin_until_future_complete(first, 5s), rclcpp::FutureReturnCode::SUCCESS);
  EXPECT_FALSE(first.get()->success);
  EXPECT_FALSE(first.valid());  // a plain future is consumed by get()
  const auto received = service.requests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].mark_name, "dock");
  EXPECT_TRUE(received[0].enable);
  EXPECT_EQ(received[0].zones.size(), 2u);
}

TEST_F(ServiceTest, ResponseAfterRemovePendingRequestIsDropped) {
  auto server_node = std::make_shared<rclcpp::Node>("late_server");
  std::shared_ptr<rmw_request_id_t> kept;
  rclcpp::Service<MapMark>::SharedPtr server = server_node->create_service<MapMark>(
      "late", [&](std::shared_ptr<rmw_request_id_t> header, std::shared_ptr<MapMark::Request>) {
        kept = header;
      });
  rclcpp::executors::SingleThreadedExecutor server_executor;
  server_executor.add_node(server_node);
  auto client = make_client("late");
  ASSERT_TRUE(client->wait_for_service(5s));
  // Clears kept and then spins the server executor until the handler has stored a new header,
  // which confirms the request was taken.
  const auto take_request = [&]() {
    kept.reset();
    return velmora::testing::eventually([&]() {
      server_executor.spin_some();
      return kept != nullptr;
    });
  };
  auto call = client->async_send_request(std::make_shared<MapMark::Request>());
  ASSERT_TRUE(take_request());
  EXPECT_TRUE(client->remove_pending_request(call));
  // The entry is already gone after the first removal, so removing it again by id returns false.
  EXPECT_FALSE(client->remove_pending_request(call.request_id));
  ASSERT_EQ(call.wait_for(0s), std::future_status::ready);
  try {
    call.get();
    FAIL() << "removed request still answered";
  } catch (const std::future_error& error) {
    // Removing the pending request drops its promise, so the future becomes ready with
    // broken_promise instead of a value.
    EXPECT_EQ(error.code(), std::future_errc::broken_promise);
  }
  MapMark::Response late;
  late.success = true;
  rmw_request_id_t removed_id = *kept;
  server->send_response(removed_id, late);
  velmora::testing::awaitDelivery();
  // The reply carries the removed request's id, finds no matching pending entry, and is discarded
  // while executor_ spins.
  executor_->spin_all(1s);  // the late answer finds no pending request
  auto next = client->async_send_request(std::make_shared<MapMark::Request>());
  ASSERT_TRUE(take_request());
  // next has a new request id, so a reply tagged with the old id cannot complete it.
  server->send_response(removed_id, late);  // already answered: ignored
  EXPECT_EQ(executor_->spin_until_future_complete(next, 100ms), rclcpp::FutureReturnCode::TIMEOUT);
}

TEST_F(ServiceTest, InvalidServiceNamesAreRejected) {
  struct Case {
    std::string name;
    std::string what;
  };
  // Each message quotes the name with a caret under the offending position; "/1map" fails because
  // a token starts with a digit.
  const std::vector<Case> cases = {
      {"", "Invalid service name: topic name must not be empty string:\n  ''\n   ^\n"},
      {"map mark",
       "Invalid service name: topic name must not contain characters other than alphanumerics, "
       "'_', '~', "
       "'{', or '}':\n  'map mark'\n      ^\n"},
      {"map/",
       "Invalid service name: topic name must not end with a forward slash:\n  'map/'\n      ^\n"},
      {"/1map",
       "Invalid service name: topic name token must not start with a number:\n  '/1map'\n    ^\n"},
  };
  for (const auto& c : cases) {
    try {
      make_client(c.name);
      ADD_FAILURE() << "accepted '" << c.name << "'";
    } catch (const rclcpp::exceptions::InvalidServiceNameError& error) {
      EXPECT_EQ(error.what(), c.what);
    }
  }
  auto other_node = std::make_shared<rclcpp::Node>("other");
  auto foreign_group = other_node->create_callback_group(rclcpp::CallbackGroupType::Reentrant);
  try {
    // foreign_group belongs to other_node, so node_ refuses to create a client in it.
    node_->create_client<MapMark>("ok", rmw_qos_profile_services_default, foreign_group);
    FAIL() << "foreign group accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Cannot create client, group not in node.");
  }
}

TEST_F(ServiceTest, VanishedServerIsNotReady) {
  auto client = make_client("map_mark");
  EXPECT_FALSE(client->wait_for_service(50ms));
  {
    velmora::test::SimMapMarkService service("map_mark");
    // The service exists only inside this block; leaving the block destroys it.
    EXPECT_TRUE(client->wait_for_service(5s));
  }
  // Discovery notices the loss with some delay, so readiness is polled rather than checked once.
  EXPECT_TRUE(velmora::testing::eventually([&]() { return !client->service_is_ready(); }));
  auto unanswered = client->async_send_request(std::make_shared<MapMark::Request>());
  // Nothing serves the name any more, so the request stays unanswered.
  EXPECT_EQ(executor_->spin_until_future_complete(unanswered, 50ms),
            rclcpp::FutureReturnCode::TIMEOUT);
}
