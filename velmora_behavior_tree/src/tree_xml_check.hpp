// Checks of a tree's XML that BehaviorTree.CPP's own parser does not make: mistakes it
// builds into a tree that crashes at the first tick, overflows the stack while building or
// grows until memory runs out. The engine runs them before handing the XML to the factory.
#pragma once

#include <cstddef>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace behavior_tree::detail {

// Node UIDs are 16 bits wide and counted from 1, so no tree can have more nodes
// than this and still tell them apart (in a Groot monitor, for one).
constexpr std::size_t kMaxTreeNodes = 65535;
// Building, ticking, halting and destroying a tree each recurse once per level; far deeper
// trees than anyone writes still leave the stack of a plain thread most of its room.
constexpr std::size_t kMaxTreeDepth = 1000;

// Each throws BT::RuntimeError naming the problem, its tree and, for a single element, its
// line in the input:
// - a node whose registered type does not fit its tag (<Action ID="Inverter"/>), or a leaf
//   with children;
// - a SubTree that includes its own tree, directly or through others;
// - a tree that expands to more than kMaxTreeNodes nodes, or nests them more than
//   kMaxTreeDepth deep.
// - a file that includes itself, directly or through others.
// Trees of included files (<include path="...">, relative to the including file, or to the
// working directory for text) are checked with the document's own. Text or files that do not
// parse, and unknown IDs, are left to the factory to report.
void checkTreeText(const std::string& xml_text, const BT::BehaviorTreeFactory& factory);
void checkTreeFile(const std::string& file_path, const BT::BehaviorTreeFactory& factory);

}  // namespace behavior_tree::detail
