// Construction rules of the monitor: one at a time, clear errors, and no trace of a failed attempt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "behaviortree_cpp_v3/loggers/bt_zmq_publisher.h"
#include "bundled_layers.hpp"
#include "groot_client.hpp"

namespace {

// The exception of a construction as "<type>: <what>", or "" when it succeeded.
std::string constructionError(const std::function<void()>& construct) {
  try {
    construct();
  } catch (const BT::LogicError& error) {
    return std::string("LogicError: ") + error.what();
  } catch (const zmq::error_t& error) {
    return std::string("zmq::error_t: ") + error.what();
  }
  return "";
}

class GrootLifecycleTest : public ::testing::Test {
 protected:
  GrootLifecycleTest() : ports_(groot_test::freeTcpPorts(4)) {}

  std::string construct(const BT::Tree& tree, unsigned max_msg_per_second, unsigned publisher_port,
                        unsigned server_port) {
    return constructionError(
        [&] { BT::PublisherZMQ publisher(tree, max_msg_per_second, publisher_port, server_port); });
  }

  groot_test::MonitoredTree monitored_;
  std::vector<uint16_t> ports_;
};

TEST_F(GrootLifecycleTest, OnlyOnePublisherLivesAtATime) {
  auto first = std::make_unique<BT::PublisherZMQ>(monitored_.tree, 25, ports_[0], ports_[1]);
  EXPECT_EQ(construct(monitored_.tree, 25, ports_[2], ports_[3]),
            "LogicError: Only one instance of PublisherZMQ shall be created");
  first.reset();
  // Binding the refused attempt's ports proves that it left no socket behind.
  EXPECT_EQ(construct(monitored_.tree, 25, ports_[2], ports_[3]), "");
  EXPECT_EQ(construct(monitored_.tree, 25, ports_[0], ports_[1]), "");
}

#ifdef VELMORA_BUNDLED_BTCPP
// Each failure is followed by a construction on the same ports (the port in use replaced by a
// free one): it succeeds only if the failed attempt released the instance flag and its sockets.
// BehaviorTree.CPP 3.8 keeps the flag after a failure and divides by a rate of 0.
TEST_F(GrootLifecycleTest, FailedConstructionLeavesNothingBehind) {
  groot_test::HeldTcpPort port_in_use;
  port_in_use.listen();
  const unsigned publisher = ports_[0];
  const unsigned server = ports_[1];
  const unsigned busy = port_in_use.port();
  const std::string address_in_use = std::string("zmq::error_t: ") + zmq_strerror(EADDRINUSE);
  BT::Tree empty_tree;

  struct Case {
    const char* label;
    const BT::Tree& tree;
    unsigned max_msg_per_second;
    unsigned publisher_port;
    unsigned server_port;
    std::string expected_error;
  };
  const Case cases[] = {
      {"equal ports", monitored_.tree, 25, server, server,
       "LogicError: The TCP ports of the publisher and the server must be different"},
      {"no message allowed", monitored_.tree, 0, publisher, server,
       "LogicError: PublisherZMQ: max_msg_per_second must be greater than 0"},
      {"publisher port in use", monitored_.tree, 25, busy, server, address_in_use},
      {"server port in use", monitored_.tree, 25, publisher, busy, address_in_use},
      {"tree without root", empty_tree, 25, publisher, server,
       "LogicError: One of the children of a DecoratorNode or ControlNode is nullptr"},
  };
  for (const auto& failing : cases) {
    SCOPED_TRACE(failing.label);
    EXPECT_EQ(construct(failing.tree, failing.max_msg_per_second, failing.publisher_port,
                        failing.server_port),
              failing.expected_error);
    EXPECT_EQ(construct(monitored_.tree, 25, publisher, server), "");
  }
}

// A moved-away tree leaves the publisher without a root to read: it keeps going on its last
// snapshot and still shuts down cleanly (BehaviorTree.CPP 3.8 throws from its destructor).
TEST_F(GrootLifecycleTest, TreeMovedAwayUnderThePublisherDoesNotEndTheProcess) {
  auto publisher = std::make_unique<BT::PublisherZMQ>(monitored_.tree, 25, ports_[0], ports_[1]);
  BT::Tree moved = std::move(monitored_.tree);
  moved.tickRoot();  // transitions for the final message

  ::testing::internal::CaptureStdout();
  publisher.reset();
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              ::testing::HasSubstr("[PublisherZMQ] cannot read the tree's statuses: One of the "
                                   "children of a DecoratorNode or ControlNode is nullptr"));
  EXPECT_EQ(construct(moved, 25, ports_[0], ports_[1]), "");
}
#endif

}  // namespace
