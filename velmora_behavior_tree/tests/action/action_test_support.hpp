// Small helpers shared by the action-client node suites.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "behaviortree_cpp_v3/blackboard.h"
#include "eventually.hpp"
#include "tree_fixture.hpp"

namespace velmora::testing {

// The suites create their simulated servers before their first tree fixture, so the client
// library is brought up once for the whole test program.
class RclcppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ensureRclcppInitialised(); }
};

inline ::testing::Environment* const kRclcppEnvironment =
    ::testing::AddGlobalTestEnvironment(new RclcppEnvironment);

// Escapes a literal text for use inside a regular expression.
inline std::string escapedForRegex(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

// A captured log line of the given level ("INFO", "DEBUG", ...) whose message matches the
// regular expression `pattern` as a whole.
inline ::testing::Matcher<const std::string&> LogLineMatching(const std::string& level,
                                                              const std::string& pattern) {
  return ::testing::MatchesRegex("[ 0-9]{3} \\[" + level + "\\] " + pattern);
}

// A captured log line of the given level whose message is exactly `message`.
inline ::testing::Matcher<const std::string&> LogLine(const std::string& level,
                                                      const std::string& message) {
  return LogLineMatching(level, escapedForRegex(message));
}

// The value of a blackboard entry, or `fallback` when the entry does not exist.
template <typename T>
T entryOr(const BT::Blackboard::Ptr& blackboard, const std::string& key, T fallback) {
  blackboard->get(key, fallback);
  return fallback;
}

}  // namespace velmora::testing
