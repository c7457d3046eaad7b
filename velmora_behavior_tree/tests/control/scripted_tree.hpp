// Builds control-node trees over scripted leaves (plugin_test_scripted) through the engine and
// checks them tick by tick: the root's status and which children ran, in order.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "tree_fixture.hpp"

namespace velmora::testing {

inline constexpr BT::NodeStatus kIdle = BT::NodeStatus::IDLE;
inline constexpr BT::NodeStatus kRunning = BT::NodeStatus::RUNNING;
inline constexpr BT::NodeStatus kSuccess = BT::NodeStatus::SUCCESS;
inline constexpr BT::NodeStatus kFailure = BT::NodeStatus::FAILURE;

// One root tick: what is set up before it and what it must give.
struct Step {
  BT::NodeStatus status;
  // "<child>:<STATUS> " per child tick and "<child>:halt " per child halt, in order.
  std::string trace;
  // Written to `controller_success` before the tick; left alone when empty.
  std::optional<bool> controller_success = std::nullopt;
  // The root is halted, as its parent would, before the tick.
  bool halt_root_first = false;
};

class ScriptedTree {
 public:
  explicit ScriptedTree(const std::string& plugin) : fixture_({"plugin_test_scripted", plugin}) {}

  TreeFixture& fixture() { return fixture_; }

  void build(const std::string& body) {
    clearTrace();
    fixture_.build(body);
  }

  BT::TreeNode& node(std::size_t preorder_index) {
    return *fixture_.tree().nodes.at(preorder_index);
  }

  BT::NodeStatus tick() {
    clearTrace();
    return fixture_.tickOnce();
  }

  std::string trace() const {
    std::string text;
    fixture_.blackboard()->get("trace", text);
    return text;
  }

  void expectSteps(const std::vector<Step>& steps) {
    for (std::size_t index = 0; index < steps.size(); ++index) {
      SCOPED_TRACE("tick " + std::to_string(index + 1));
      const Step& step = steps[index];
      if (step.controller_success) {
        fixture_.blackboard()->set("controller_success", *step.controller_success);
      }
      clearTrace();
      if (step.halt_root_first) {
        fixture_.tree().rootNode()->halt();
      }
      EXPECT_EQ(fixture_.tickOnce(), step.status);
      EXPECT_EQ(trace(), step.trace);
    }
  }

 private:
  void clearTrace() { fixture_.blackboard()->set("trace", std::string()); }

  TreeFixture fixture_;
};

inline std::string scripted(const std::string& name, const std::string& script) {
  return "<Scripted name=\"" + name + "\" script=\"" + script + "\"/>";
}

// Names each case of a parameterised suite after its `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
    return case_info.param.name;
  }
};

// Ticks once and returns the text of the std::runtime_error that the tick must throw; any other
// outcome leaves the text empty. Keeps gtest's own output out of a stdout capture around it.
inline std::string runtimeErrorOf(ScriptedTree& tree) {
  try {
    tree.tick();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

// The logger's running number at the start of a line ("%3d "), or nothing if the line has none.
inline std::optional<int> logLineNumber(const std::string& line) {
  if (line.size() < 4 || line[3] != ' ' || !std::isdigit(static_cast<unsigned char>(line[2]))) {
    return std::nullopt;
  }
  const std::size_t first_digit = line.find_first_not_of(' ');
  for (std::size_t index = first_digit; index < 3; ++index) {
    if (!std::isdigit(static_cast<unsigned char>(line[index]))) {
      return std::nullopt;
    }
  }
  return std::stoi(line.substr(first_digit, 3 - first_digit));
}

// Checks captured log lines against messages such as "[INFO] text": every line carries the
// logger's running number, which must count up by one from line to line.
inline void expectLogLines(const std::vector<std::string>& lines,
                           const std::vector<std::string>& messages) {
  std::vector<std::string> seen;
  std::optional<int> previous;
  for (const std::string& line : lines) {
    const std::optional<int> number = logLineNumber(line);
    ASSERT_TRUE(number) << "not a numbered log line: " << line;
    if (previous) {
      EXPECT_EQ(*number, (*previous + 1) % 128) << line;
    }
    previous = number;
    seen.push_back(line.substr(4));
  }
  EXPECT_THAT(seen, ::testing::ElementsAreArray(messages));
}

}  // namespace velmora::testing
