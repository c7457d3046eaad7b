// Groot monitoring: attach, keep the held publisher when a new one cannot be built, reset.
// Whether a publisher is attached is seen from outside, through its tree server port.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <zmq.hpp>

#include "free_port.hpp"
#include "run_loop_fixture.hpp"

namespace velmora::testing {
namespace {

// Another address of the loopback interface, on which the monitor's clients never connect.
constexpr uint32_t kSecondLoopbackAddress = 0x7f000002;  // 127.0.0.2

struct Ports {
  Ports() : Ports(freeTcpPorts(2)) {}
  explicit Ports(const std::vector<uint16_t>& free) : publisher(free[0]), server(free[1]) {}
  uint16_t publisher;
  uint16_t server;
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
  // The held publisher is what refuses, whatever else is wrong with the new ports.
  for (const Ports& ports : {second, first}) {
    EXPECT_EQ(thrownMessage([&] { attach(ports); }),
              "Only one instance of PublisherZMQ shall be created");
  }
  EXPECT_EQ(thrownMessage([&] { engine().addGrootMonitoring(&tree_, 0, 0, 0); }),
            "PublisherZMQ: max_msg_per_second must be greater than 0");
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

// An installed BehaviorTree.CPP cannot recover from a failed construction (its one-publisher
// flag stays claimed) and dies on a rate of 0: each refusal must come before the publisher is
// built, and a monitor on free ports must still attach afterwards.
TEST_F(GrootMonitorTest, RefusedArgumentsLeaveMonitoringPossible) {
  const Ports free_ports;
  HeldTcpPort busy_everywhere;
  busy_everywhere.listen();
  // Held on one address only: the publisher binds every interface, so this port is taken too.
  HeldTcpPort busy_on_one_address(kSecondLoopbackAddress);
  busy_on_one_address.listen();
  const std::string address_in_use = "Address already in use";

  struct Case {
    const char* label;
    uint16_t publisher_port;
    uint16_t server_port;
    uint16_t max_msg_per_second;
    std::string error;
  };
  const Case cases[] = {
      {"equal ports", free_ports.publisher, free_ports.publisher, 25,
       "The TCP ports of the publisher and the server must be different"},
      {"no message allowed", free_ports.publisher, free_ports.server, 0,
       "PublisherZMQ: max_msg_per_second must be greater than 0"},
      {"publisher port in use", busy_everywhere.port(), free_ports.server, 25, address_in_use},
      {"server port in use", free_ports.publisher, busy_everywhere.port(), 25, address_in_use},
      {"port in use on another address", busy_on_one_address.port(), free_ports.server, 25,
       address_in_use},
  };
  // A publisher built for a tree without nodes fails on the tree at once: refusing with the
  // argument's own text shows that the publisher was never built.
  BT::Tree empty_tree;
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.label);
    for (BT::Tree* tree : {&tree_, &empty_tree}) {
      EXPECT_EQ(thrownMessage([&] {
                  engine().addGrootMonitoring(tree, refused.publisher_port, refused.server_port,
                                              refused.max_msg_per_second);
                }),
                refused.error);
    }
    attach(free_ports);
    EXPECT_TRUE(serverAnswers(free_ports.server));
    engine().resetGrootMonitor();
  }
}

TEST_F(GrootMonitorTest, MissingTreeIsAClearError) {
  const Ports ports;
  EXPECT_THROW(engine().addGrootMonitoring(nullptr, ports.publisher, ports.server, 25),
               std::invalid_argument);
}

}  // namespace
}  // namespace velmora::testing
