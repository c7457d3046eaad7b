/*
 * Checks how the rclcpp global context behaves before init, on bad or unknown ROS arguments, on a
 * second init and on re-init after shutdown, and with an invalid allocator. It also covers how
 * sleep_for and SIGINT interact with shutdown, the rules for node names and namespaces, and the
 * clock-type rules of rclcpp::Time. Every test that brings the context up also leaves it down,
 * because any later init in the same process would otherwise throw ContextAlreadyInitialized.
 * Error texts are compared exactly, or only by prefix where the rest of the text varies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "rclcpp/rclcpp.hpp"

using namespace std::chrono_literals;

namespace {

// Passes SignalHandlerOptions::None so that no SIGINT or SIGTERM handlers are installed; only the
// RosSignals test calls rclcpp::init directly to get the default handlers.
void init_with(std::vector<const char*> args) {
  rclcpp::init(static_cast<int>(args.size()), args.data(), rclcpp::InitOptions(),
               rclcpp::SignalHandlerOptions::None);
}

bool starts_with(const std::string& text, const std::string& prefix) {
  // If the text is shorter than the prefix, compare checks the whole text against the prefix and
  // the result is nonzero, so "ab" does not start with "abc".
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TEST(RosInit, NothingIsValidBeforeInit) {
  EXPECT_FALSE(rclcpp::ok());
  try {
    rclcpp::Node node("early");
    FAIL() << "node constructed before init";
  } catch (const rclcpp::exceptions::RCLInvalidArgument& error) {
    // The message goes on after ", at " with a source location that can change, so only the prefix
    // is checked.
    EXPECT_TRUE(starts_with(error.what(),
                            "failed to create guard condition: context argument is null, at "))
        << error.what();
  }
  // Building an executor also needs a valid context, so it fails in the same way as the node does.
  EXPECT_THROW(rclcpp::executors::SingleThreadedExecutor(), rclcpp::exceptions::RCLInvalidArgument);
}

TEST(RosInit, MalformedRosArgumentsAreRejected) {
  struct Case {
    std::vector<const char*> args;
    std::string expected_prefix;
  };
  // In each case a flag has no value after it or has a value that cannot be read; the last two
  // messages end in "Error: " followed by parser detail, which is not compared.
  const std::vector<Case> cases = {
      {{"prog", "--ros-args", "-r"},
       "failed to initialize rcl: Couldn't parse trailing -r flag. No remap rule found."},
      {{"prog", "--ros-args", "-p"},
       "failed to initialize rcl: Couldn't parse trailing -p flag. No parameter override rule "
       "found."},
      {{"prog", "--ros-args", "--log-level"},
       "failed to initialize rcl: Couldn't parse trailing log level flag: '--log-level'. No log "
       "level provided."},
      {{"prog", "--ros-args", "-r", "foo"},
       "failed to initialize rcl: Couldn't parse remap rule: '-r foo'. Error: "},
      {{"prog", "--ros-args", "--params-file", "/nonexistent/params.yaml"},
       "failed to initialize rcl: Couldn't parse params file: '--params-file "
       "/nonexistent/params.yaml'. Error: "},
  };
  for (const auto& c : cases) {
    try {
      init_with(c.args);
      FAIL() << "accepted " << c.expected_prefix;
    } catch (const rclcpp::exceptions::RCLInvalidROSArgsError& error) {
      EXPECT_TRUE(starts_with(error.what(), c.expected_prefix)) << error.what();
    }
    // A failed init must leave the context down, or the next loop pass would throw
    // ContextAlreadyInitialized instead of the argument error.
    EXPECT_FALSE(rclcpp::ok());
  }
}

TEST(RosInit, UnknownRosArgumentsLeaveTheContextDown) {
  try {
    // "--" closes the ROS argument section, so "--not-ros" is a plain argument and is not
    // reported; only the two flags inside the section are.
    init_with({"prog", "--ros-args", "--foo", "--bar", "--", "--not-ros"});
    FAIL() << "unknown arguments accepted";
  } catch (const rclcpp::exceptions::UnknownROSArgsError& error) {
    EXPECT_STREQ(error.what(), "found unknown ROS arguments: '--foo', '--bar'");
    EXPECT_EQ(error.unknown_ros_args, (std::vector<std::string>{"--foo", "--bar"}));
  }
  EXPECT_FALSE(rclcpp::ok());
}

TEST(RosInit, SecondInitThrowsAndInitAfterShutdownWorks) {
  // A remap, a parameter override and a log level that are all well formed, followed by a plain
  // argument after "--".
  init_with(
      {"prog", "--ros-args", "-r", "a:=b", "-p", "x:=1", "--log-level", "debug", "--", "plain"});
  EXPECT_TRUE(rclcpp::ok());
  try {
    init_with({"prog"});
    FAIL() << "second init accepted";
  } catch (const rclcpp::ContextAlreadyInitialized& error) {
    EXPECT_STREQ(error.what(), "context is already initialized");
  }
  // The first shutdown returns true; the second returns false because the context is already down.
  EXPECT_TRUE(rclcpp::shutdown());
  EXPECT_FALSE(rclcpp::shutdown());
  EXPECT_THROW(rclcpp::Node("late"), rclcpp::exceptions::RCLError);
  // After a shutdown the same global context can be initialised again.
  init_with({"prog"});
  EXPECT_TRUE(rclcpp::ok());
  rclcpp::shutdown();
}

TEST(RosInit, InvalidAllocatorIsRejected) {
  rcl_allocator_t allocator = rcl_get_default_allocator();
  // A null allocate function makes the allocator invalid, and the InitOptions constructor throws
  // on it.
  allocator.allocate = nullptr;
  EXPECT_THROW(rclcpp::InitOptions options(allocator), rclcpp::exceptions::RCLInvalidArgument);
}

TEST(RosSleep, ShutdownDuringSleepEndsItEarly) {
  init_with({"prog"});
  std::thread stopper([]() {
    std::this_thread::sleep_for(100ms);
    rclcpp::shutdown();
  });
  const auto start = std::chrono::steady_clock::now();
  // A shutdown from the other thread after about 100 ms wakes the 30 s sleep, which then returns
  // false; the 20 s bound is loose on purpose so a slow machine still passes.
  EXPECT_FALSE(rclcpp::sleep_for(30s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  stopper.join();
}

TEST(RosSleep, SleepAfterShutdownLastsItsFullLength) {
  init_with({"prog"});
  rclcpp::shutdown();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(rclcpp::sleep_for(150ms));
  // Once the context is down, sleep_for still returns false, and the test expects it to wait the
  // full 150 ms rather than return at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

TEST(RosSignals, SigintShutsTheContextDown) {
  const char* argv[] = {"prog"};
  rclcpp::init(1, argv);  // default: handlers for SIGINT and SIGTERM
  ASSERT_TRUE(rclcpp::signal_handlers_installed());
  std::raise(SIGINT);
  // The handler shuts the context down asynchronously, so ok() is polled every 5 ms for up to 10
  // s.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (rclcpp::ok() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(rclcpp::ok());
  EXPECT_EQ(rclcpp::contexts::get_global_default_context()->shutdown_reason(), "signal handler");
}

TEST(RosNames, InvalidNodeNamesAreRejectedWithTheirRule) {
  init_with({"prog"});
  struct Case {
    std::string name;
    std::string what;
  };
  // Each message quotes the rejected name and puts a caret under the first offending character;
  // for "ab-c" the caret sits under '-'.
  const std::vector<Case> cases = {
      {"", "Invalid node name: node name must not be empty:\n  ''\n   ^\n"},
      {"1abc", "Invalid node name: node name must not start with a number:\n  '1abc'\n   ^\n"},
      {"ab-c",
       "Invalid node name: node name must not contain characters other than alphanumerics or '_':\n"
       "  'ab-c'\n     ^\n"},
  };
  for (const auto& c : cases) {
    try {
      rclcpp::Node node(c.name);
      ADD_FAILURE() << "accepted node name '" << c.name << "'";
    } catch (const rclcpp::exceptions::InvalidNodeNameError& error) {
      EXPECT_EQ(error.what(), c.what);
    }
  }
  auto node = std::make_shared<rclcpp::Node>("named", "ns");
  // The relative namespace "ns" gets a leading slash, which gives "/ns/named".
  EXPECT_STREQ(node->get_fully_qualified_name(), "/ns/named");
  EXPECT_THROW(rclcpp::Node("n", "/bad//ns"), rclcpp::exceptions::InvalidNamespaceError);
  rclcpp::shutdown();
}

TEST(RosTime, ClockTypesMustNotBeMixed) {
  init_with({"prog"});
  auto node = std::make_shared<rclcpp::Node>("clock_user");
  // Node::now reads the node's ROS-time clock, while a default-constructed Time uses system time,
  // so the two values have different clock types.
  const rclcpp::Time ros_now = node->now();
  EXPECT_EQ(ros_now.get_clock_type(), RCL_ROS_TIME);
  const rclcpp::Time system_zero;
  EXPECT_EQ(system_zero.get_clock_type(), RCL_SYSTEM_TIME);
  try {
    (void)(ros_now - system_zero);
    FAIL() << "mixed subtraction accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "can't subtract times with different time sources [1 != 2]");
  }
  EXPECT_THROW((void)(ros_now == system_zero), std::runtime_error);
  const rclcpp::Time later = ros_now + rclcpp::Duration(std::chrono::milliseconds(1500));
  // 1500 ms becomes 1,500,000,000 ns, and subtracting two ROS times returns exactly that amount.
  EXPECT_EQ((later - ros_now).nanoseconds(), 1500000000);
  // -1 ns converts to sec = -1 and nanosec = 999999999, because nanosec is unsigned and -1 s +
  // 999999999 ns = -1 ns.
  const builtin_interfaces::msg::Time message = rclcpp::Time(int64_t{-1}, RCL_ROS_TIME);
  EXPECT_EQ(message.sec, -1);
  EXPECT_EQ(message.nanosec, 999999999u);
  // The seconds-plus-nanoseconds constructor rejects negative seconds.
  EXPECT_THROW(rclcpp::Time(-1, 0u), std::runtime_error);
  rclcpp::shutdown();
}
