/*
 * Interface of a tree loader: load descriptions from files or text, then instantiate one tree
 * against a root blackboard.
 */
#pragma once

#include <string>
#include <vector>

#include "behaviortree_cpp_v3/blackboard.h"

namespace BT {

class Tree;

// Reads tree descriptions and builds trees from them.
class Parser {
 public:
  Parser() = default;
  virtual ~Parser() = default;
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  virtual void loadFromFile(const std::string& filename, bool add_includes = true) = 0;
  virtual void loadFromText(const std::string& xml_text, bool add_includes = true) = 0;
  virtual std::vector<std::string> registeredBehaviorTrees() const = 0;
  // With an empty name, the implementation picks which tree to build.
  virtual Tree instantiateTree(const Blackboard::Ptr& root_blackboard,
                               std::string main_tree_to_execute = {}) = 0;
  virtual void clearInternalState() {}
};

}  // namespace BT
