// Groot monitoring: attach, keep the held publisher when a new one cannot be built, reset.
// Whether a publisher is attached is seen from outside, through its tree server port.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <zmq.hpp>

#include "free_port.hpp"
#include "run_loop_fixture.hpp"

namespace velmora::testing {
namespace {

struct Ports {
  uint16_t publisher = freeLoopbackPort();
  uint16_t server = freeLoopbackPort();
};

// True when a tree server on `port` answers a request within a second.
bool serverAnswers(uint16_t port) {
  zmq::context_t context(1);
  zmq::socket_t request(context, zmq::socket_type::req);
  request.set(zmq::sockopt::linger, 0);
  request.set(zmq::sockopt::rcvtimeo, 1000);
  request.connect("tcp://127.0.0.1:" + std::to_string(port));
  request.send(zmq::str_buffer("tree"), zmq::send_flags::none);
  zmq::message_t reply;
  return request.recv(reply, zmq::recv_flags::none).has_value() && reply.size() > 0;
}

class GrootMonitorTest : public ::testing::Test {
 protected:
  GrootMonitorTest() : tree_(harness_.fixture().build("<ScriptedAction name=\"leaf\"/>")) {}

  behavior_tree::BehaviorTreeEngine& engine() { return harness_.fixture().engine(); }
  void attach(const Ports& ports) {
    engine().addGrootMonitoring(&tree_, ports.publisher, ports.server, 25);
  }

  RunLoopHarness harness_;
  BT::Tree& tree_;
};

TEST_F(GrootMonitorTest, AttachedPublisherServesTheTree) {
  const Ports ports;
  attach(ports);
  EXPECT_TRUE(serverAnswers(ports.server));
}

TEST_F(GrootMonitorTest, SecondPublisherWhileOneIsHeldKeepsTheFirst) {
  const Ports first;
  const Ports second;
  attach(first);
  EXPECT_EQ(thrownMessage([&] { attach(second); }),
            "Only one instance of PublisherZMQ shall be created");
  EXPECT_TRUE(serverAnswers(first.server));
  EXPECT_FALSE(serverAnswers(second.server));
}

TEST_F(GrootMonitorTest, ResetDetachesAndAllowsANewPublisher) {
  const Ports first;
  const Ports second;
  attach(first);
  engine().resetGrootMonitor();
  EXPECT_FALSE(serverAnswers(first.server));
  engine().resetGrootMonitor();  // nothing held: nothing happens
  attach(second);
  EXPECT_TRUE(serverAnswers(second.server));
}

TEST_F(GrootMonitorTest, FailedConstructionLeavesNothingBehind) {
  const uint16_t port = freeLoopbackPort();
  EXPECT_EQ(thrownMessage([&] { engine().addGrootMonitoring(&tree_, port, port, 25); }),
            "The TCP ports of the publisher and the server must be different");
  const Ports ports;
  attach(ports);
  EXPECT_TRUE(serverAnswers(ports.server));
}

TEST_F(GrootMonitorTest, MissingTreeIsAClearError) {
  const Ports ports;
  EXPECT_THROW(engine().addGrootMonitoring(nullptr, ports.publisher, ports.server, 25),
               std::invalid_argument);
}

}  // namespace
}  // namespace velmora::testing
