#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/bt_parser.h"

namespace BT {

// The XML (v3) reader: one or more <BehaviorTree> under <root>, checked
// against the factory's node types before anything is built.
class XMLParser : public Parser {
 public:
  explicit XMLParser(const BehaviorTreeFactory& factory);
  ~XMLParser() override;

  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  void loadFromFile(const std::string& filename, bool add_includes = true) override;
  void loadFromText(const std::string& xml_text, bool add_includes = true) override;
  std::vector<std::string> registeredBehaviorTrees() const override;
  Tree instantiateTree(const Blackboard::Ptr& root_blackboard,
                       std::string main_tree_to_execute = {}) override;
  void clearInternalState() override;

 private:
  struct Pimpl;
  std::unique_ptr<Pimpl> impl_;
};

// Checks the structure of a tree description; RuntimeError on the first fault.
void VerifyXML(const std::string& xml_text,
               const std::unordered_map<std::string, NodeType>& registered_nodes);

}  // namespace BT
