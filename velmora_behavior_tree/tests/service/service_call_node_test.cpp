// The service-call template, driven through MapMarkNode and two probe nodes in trees built
// by the engine, against a simulated MapMark service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "eventually.hpp"
#include "rclcpp/rclcpp.hpp"
#include "ros_spinner.hpp"
#include "service_test_helpers.hpp"
#include "sim_map_mark_service.hpp"
#include "tree_fixture.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace {

using BT::NodeStatus;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using velmora::testing::capturedRecords;
using MapMark = velmora_nav_protocol::srv::MapMark;

// Name shared by every simulated server and every tree in this suite; mapMarkNode and the
// probe-node builds splice it into the service_name attribute, so a server made with it is the one
// the node calls.
constexpr char kService[] = "map_mark";
// Compared whole with ElementsAre, so this must match the node's not-ready record word for word;
// each tick in the ServerNotReady cases is expected to write exactly this one record.
const std::string kNotReady = "[ERROR] Failed to set parameter on service 'map_mark' is not ready";
// Record a tick writes while a sent call is still unanswered; the silent-server test expects
// exactly one per tick, and no other record.
const std::string kStillWaiting = "[DEBUG] ServiceCallNode tick service 'map_mark'";
// Record expected on each tick whose request building throws, as FailingRequestCall's does.
const std::string kTickFailed =
    "[ERROR] ServiceCallNode tick cannot access last responce_future, maybe service map_mark is "
    "dead";

// With no extra, this gives `<MapMarkNode service_name="map_mark" mark_name="dock"
// mark_zones="1,2" />`; extra is spliced in before "/>", so callers add attributes such as
// success_if_service_not_exist without repeating the rest.
std::string mapMarkNode(const std::string& extra = "") {
  return std::string("<MapMarkNode service_name=\"") + kService +
         "\" mark_name=\"dock\" mark_zones=\"1,2\" " + extra + "/>";
}

// A MapMark service that holds every request until the test answers it.
class HeldMapMarkService {
 public:
  // The callback keeps only the request header and sends no reply, so each client call stays
  // pending until answer() is called; held_ is locked because the callback runs on the spinner's
  // thread while the test reads it.
  HeldMapMarkService() : spinner_("held_map_mark") {
    service_ = spinner_.node()->create_service<MapMark>(
        kService, [this](std::shared_ptr<rmw_request_id_t> header,
                         std::shared_ptr<MapMark::Request> /*request*/) {
          std::lock_guard<std::mutex> lock(mutex_);
          held_.push_back(*header);
          changed_.notify_all();
        });
  }
  // The spinner is stopped in the body, before any member is destroyed: held_, changed_ and mutex_
  // are destroyed before spinner_, and a callback still running could otherwise touch them.
  ~HeldMapMarkService() {
    spinner_.stop();
    service_.reset();
  }
  HeldMapMarkService(const HeldMapMarkService&) = delete;
  HeldMapMarkService& operator=(const HeldMapMarkService&) = delete;

  // Returns false if fewer than count requests have arrived after 5 s; the predicate is checked
  // under the lock first, so requests that arrived before the call are counted.
  bool waitForRequests(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return held_.size() >= count; });
  }

  // index is arrival order, so 0 is the first request held; held_.at throws std::out_of_range for
  // a request not yet received. The header is copied under the lock and the reply is sent after
  // the lock is released.
  void answer(std::size_t index, bool success) {
    rmw_request_id_t header;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      header = held_.at(index);
    }
    MapMark::Response response;
    response.success = success;
    service_->send_response(header, response);
  }

 private:
  velmora::test::RosSpinner spinner_;
  rclcpp::Service<MapMark>::SharedPtr service_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Headers in arrival order; entries are never removed, so an index keeps naming the same request
  // for the whole test.
  std::vector<rmw_request_id_t> held_;
};

class ServiceCallNodeTest : public ::testing::Test {
 protected:
  // Loads both plugin libraries, so a tree can hold MapMarkNode or the probe nodes
  // DefaultHooksCall and FailingRequestCall.
  velmora::testing::TreeFixture fixture_{{"plugin_map_mark", "plugin_test_service_probe"}};
};

// The first tick only sends and returns RUNNING; a later tick collects the answer. A single
// request in total shows the ticks in between do not send again.
TEST_F(ServiceCallNodeTest, FirstTickSendsAndALaterTickTakesTheResponse) {
  velmora::test::SimMapMarkService service(kService);
  fixture_.build(mapMarkNode());

  EXPECT_EQ(fixture_.tickOnce(), NodeStatus::RUNNING);
  ASSERT_TRUE(service.wait_for_requests(1));
  EXPECT_EQ(fixture_.tickUntilDone(), NodeStatus::SUCCESS);
  EXPECT_EQ(service.requests().size(), 1U);
}

// A refusal gives FAILURE, and the next tick starts a new call (RUNNING) instead of reusing the
// old result; that gives two requests in total.
TEST_F(ServiceCallNodeTest, RefusedResponseFailsAndTheNextTickSendsAgain) {
  velmora::test::SimMapMarkService service(kService);
  service.respond(false);
  fixture_.build(mapMarkNode());

  EXPECT_EQ(fixture_.tickUntilDone(), NodeStatus::FAILURE);
  EXPECT_EQ(fixture_.tickOnce(), NodeStatus::RUNNING);
  EXPECT_TRUE(service.wait_for_requests(2));
  EXPECT_EQ(fixture_.tickUntilDone(), NodeStatus::FAILURE);
  EXPECT_EQ(service.requests().size(), 2U);
}

// DefaultHooksCall overrides no hook: its request equals a default-constructed MapMark::Request,
// and even success=false ends in SUCCESS.
TEST_F(ServiceCallNodeTest, DefaultHooksSendADefaultRequestAndSucceedOnAnyResponse) {
  velmora::test::SimMapMarkService service(kService);
  service.respond(false);
  fixture_.build(std::string("<DefaultHooksCall service_name=\"") + kService + "\"/>");

  EXPECT_EQ(fixture_.tickUntilDone(), NodeStatus::SUCCESS);
  ASSERT_EQ(service.requests().size(), 1U);
  EXPECT_EQ(service.requests()[0], MapMark::Request());
}

struct NotReadyCase {
  std::string name;
  std::string attribute;
  NodeStatus expected;
};

class ServerNotReady : public ServiceCallNodeTest,
                       public ::testing::WithParamInterface<NotReadyCase> {};

// Building writes one WARN. Then three ticks each write kNotReady and return the case's status,
// with no request sent. Finally a server created after the build is found by the next ticks.
TEST_P(ServerNotReady, EveryTickLogsAndSendsNothing) {
  const auto build_records =
      capturedRecords([&] { fixture_.build(mapMarkNode(GetParam().attribute)); });
  EXPECT_THAT(
      build_records,
      ElementsAre("[WARN] Parameter service not available for node 'map_mark' after waiting"));

  for (int tick = 0; tick < 3; ++tick) {
    NodeStatus status = NodeStatus::IDLE;
    const auto records = capturedRecords([&] { status = fixture_.tickOnce(); });
    EXPECT_EQ(status, GetParam().expected);
    EXPECT_THAT(records, ElementsAre(kNotReady));
  }

  // The server appearing later is found by the next tick.
  velmora::test::SimMapMarkService service(kService);
  EXPECT_EQ(fixture_.tickUntilDone(), NodeStatus::SUCCESS);
  EXPECT_EQ(service.requests().size(), 1U);
}

// An absent flag behaves like "false"; only "true" turns a missing server into SUCCESS.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerNotReady,
    ::testing::Values(
        NotReadyCase{"FlagNotSet", "", NodeStatus::FAILURE},
        NotReadyCase{"FlagFalse", "success_if_service_not_exist=\"false\"", NodeStatus::FAILURE},
        NotReadyCase{"FlagTrue", "success_if_service_not_exist=\"true\"", NodeStatus::SUCCESS}),
    velmora::testing::caseName<NotReadyCase>);

// Twenty ticks 10 ms apart stay RUNNING, each logging kStillWaiting, without sending again. After
// haltTree the next tick sends a fresh request, which the now-answering server accepts, so the
// count reaches 2.
TEST_F(ServiceCallNodeTest, SilentServerKeepsTheNodeRunningUntilHalt) {
  velmora::test::SimMapMarkService service(kService);
  service.go_silent();
  fixture_.build(mapMarkNode());
  ASSERT_EQ(fixture_.tickOnce(), NodeStatus::RUNNING);
  ASSERT_TRUE(service.wait_for_requests(1));

  std::vector<NodeStatus> statuses;
  const auto records = capturedRecords([&] {
    for (int tick = 0; tick < 20; ++tick) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      statuses.push_back(fixture_.tickOnce());
    }
  });
  EXPECT_THAT(statuses, Each(NodeStatus::RUNNING));
  EXPECT_EQ(records, std::vector<std::string>(20, kStillWaiting));
  EXPECT_EQ(service.requests().size(), 1U);

  fixture_.tree().haltTree();
  service.respond(true);
  EXPECT_EQ(fixture_.tickUntilDone(), NodeStatus::SUCCESS);
  EXPECT_EQ(service.requests().size(), 2U);
}

// Halting writes no record. The fresh call is request 1. Answering the halted request 0 with
// success leaves ten ticks, 20 ms apart, RUNNING; answering request 1 with failure then decides
// the result.
TEST_F(ServiceCallNodeTest, AnswerToAHaltedCallChangesNothing) {
  HeldMapMarkService service;
  fixture_.build(mapMarkNode());
  ASSERT_EQ(fixture_.tickOnce(), NodeStatus::RUNNING);
  ASSERT_TRUE(service.waitForRequests(1));

  const auto halt_records = capturedRecords([&] { fixture_.tree().haltTree(); });
  EXPECT_THAT(halt_records, IsEmpty());
  ASSERT_EQ(fixture_.tickOnce(), NodeStatus::RUNNING);
  ASSERT_TRUE(service.waitForRequests(2));

  // A success for the halted call must not finish the fresh one.
  service.answer(0, true);
  for (int tick = 0; tick < 10; ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(fixture_.tickOnce(), NodeStatus::RUNNING);
  }
  service.answer(1, false);
  EXPECT_EQ(fixture_.tickUntilDone(), NodeStatus::FAILURE);
}

// Both answers are there when the node ticks, in either order: the halted call's answer must
// neither finish the fresh call nor hold its answer back to a later tick.
TEST_F(ServiceCallNodeTest, AnswerQueuedWithAHaltedCallsAnswerIsTakenInTheSameTick) {
  // first and second are held-request indices, answered in that order.
  struct AnswerOrder {
    const char* name;
    std::size_t first;
    std::size_t second;
  };
  for (const AnswerOrder& order : {AnswerOrder{"halted call's answer first", 0, 1},
                                   AnswerOrder{"fresh call's answer first", 1, 0}}) {
    SCOPED_TRACE(order.name);
    // A new server and tree for each order, so indices 0 and 1 name this iteration's halted and
    // fresh requests.
    HeldMapMarkService service;
    fixture_.build(mapMarkNode());
    ASSERT_EQ(fixture_.tickOnce(), NodeStatus::RUNNING);
    ASSERT_TRUE(service.waitForRequests(1));
    fixture_.tree().haltTree();
    ASSERT_EQ(fixture_.tickOnce(), NodeStatus::RUNNING);
    ASSERT_TRUE(service.waitForRequests(2));

    // The halted call is answered with success, the fresh one with failure.
    service.answer(order.first, order.first == 0);
    service.answer(order.second, order.second == 0);
    velmora::testing::awaitDelivery();
    // A single tick must already give FAILURE, which is the fresh call's answer, in both orders.
    EXPECT_EQ(fixture_.tickOnce(), NodeStatus::FAILURE);
  }
}

// initSharedRequest throws in FailingRequestCall, so both ticks fail with kTickFailed, and no
// request reaches the server within 200 ms.
TEST_F(ServiceCallNodeTest, ExceptionWhileBuildingTheRequestFailsWithoutSending) {
  velmora::test::SimMapMarkService service(kService);
  fixture_.build(std::string("<FailingRequestCall service_name=\"") + kService + "\"/>");

  for (int tick = 0; tick < 2; ++tick) {
    NodeStatus status = NodeStatus::IDLE;
    const auto records = capturedRecords([&] { status = fixture_.tickOnce(); });
    EXPECT_EQ(status, NodeStatus::FAILURE);
    EXPECT_THAT(records, ElementsAre(kTickFailed));
  }
  EXPECT_FALSE(service.wait_for_requests(1, std::chrono::milliseconds(200)));
}

// A missing and an empty service_name both make build throw std::invalid_argument carrying
// rclcpp's name-validation text, compared whole including the caret line; ADD_FAILURE is reached
// only if build returned.
TEST_F(ServiceCallNodeTest, MissingOrEmptyServiceNameFailsTheTreeBuild) {
  for (const std::string& body : {std::string("<MapMarkNode mark_name=\"dock\"/>"),
                                  std::string("<MapMarkNode service_name=\"\"/>")}) {
    SCOPED_TRACE(body);
    try {
      fixture_.build(body);
      ADD_FAILURE() << "the tree was built";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(),
                   "Invalid service name: topic name must not be empty string:\n  ''\n   ^\n");
    }
  }
}

}  // namespace
