// Shared by the engine's test plugins: nodes append what happened to them ("tick:<name>",
// "halt:<name>") to the blackboard entry "trace", where the test appends its own events
// (cancel check, cycle callback) too, so one list shows the order of everything.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/tree_node.h"

namespace velmora::testing {

using Trace = std::shared_ptr<std::vector<std::string>>;

inline void appendTrace(const BT::TreeNode& node, const std::string& event) {
  Trace trace;
  const auto& blackboard = node.config().blackboard;
  if (blackboard && blackboard->get("trace", trace) && trace) {
    trace->push_back(event + ":" + node.name());
  }
}

}  // namespace velmora::testing
