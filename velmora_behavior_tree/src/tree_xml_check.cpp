#include "tree_xml_check.hpp"

#include <tinyxml2.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace behavior_tree::detail {
namespace {

using tinyxml2::XMLElement;
using Manifests = std::unordered_map<std::string, BT::TreeNodeManifest>;
using TreeElements = std::map<std::string, const XMLElement*>;

// In the form of the library's own XML errors.
[[noreturn]] void failAt(const XMLElement* element, const std::string& text) {
  throw BT::RuntimeError("Error at line ", std::to_string(element->GetLineNum()), ": -> ", text);
}

bool isGenericTag(const std::string& tag) {
  return tag == "Action" || tag == "Condition" || tag == "Control" || tag == "Decorator";
}

bool isSubTreeTag(const std::string& tag) {
  return tag == "SubTree" || tag == "SubTreePlus";
}

bool isLeaf(BT::NodeType type) {
  return type == BT::NodeType::ACTION || type == BT::NodeType::CONDITION;
}

bool tagFits(const std::string& tag, BT::NodeType type) {
  if (tag == "Control") {
    return type == BT::NodeType::CONTROL;
  }
  if (tag == "Decorator") {
    return type == BT::NodeType::DECORATOR;
  }
  return isLeaf(type);
}

std::string withArticle(const std::string& kind) {
  return (kind.front() == 'A' ? "an " : "a ") + kind;
}

std::string expectedKinds(const std::string& tag) {
  return tag == "Action" || tag == "Condition" ? "an Action or Condition" : withArticle(tag);
}

std::string attribute(const XMLElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value != nullptr ? value : "";
}

// A tag that does not fit the type registered for its ID builds a node without the children
// it needs (<Action ID="Inverter"/> ticks a missing child); a leaf's children are never ticked.
void checkNodeKinds(const XMLElement* element, const std::string& tree_ID,
                    const Manifests& manifests) {
  const std::string tag = element->Name();
  const bool generic = isGenericTag(tag);
  const std::string ID = generic ? attribute(element, "ID") : tag;
  if (const auto manifest = manifests.find(ID); manifest != manifests.end()) {
    const BT::NodeType type = manifest->second.type;
    if (generic && !tagFits(tag, type)) {
      failAt(element, "In tree [" + tree_ID + "], <" + tag + " ID=\"" + ID + "\"> names " +
                          withArticle(BT::toStr(type)) + ", not " + expectedKinds(tag));
    }
    if (!generic && isLeaf(type) && element->FirstChildElement() != nullptr) {
      failAt(element, "In tree [" + tree_ID + "], the node <" + tag + "> is " +
                          withArticle(BT::toStr(type)) + " and must not have any child");
    }
  }
  for (auto child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    checkNodeKinds(child, tree_ID, manifests);
  }
}

// Counts the nodes a tree expands to, following each SubTree into the tree it names, without
// building anything. Each tree is counted once, however often it is referenced.
class ExpansionCheck {
 public:
  explicit ExpansionCheck(const TreeElements& trees) : trees_(trees) {}

  // Throws on a tree that includes itself or expands beyond kMaxTreeNodes. A tree not in
  // the document counts as nothing: the factory reports it.
  std::size_t nodesOf(const std::string& tree_ID, const XMLElement* reference = nullptr) {
    if (const auto counted = counted_.find(tree_ID); counted != counted_.end()) {
      return counted->second;
    }
    const auto tree = trees_.find(tree_ID);
    if (tree == trees_.end()) {
      return 0;
    }
    failOnCycle(tree_ID, reference);
    chain_.push_back(tree_ID);
    const std::size_t nodes = nodesBelow(tree->second);
    chain_.pop_back();
    if (nodes > kMaxTreeNodes) {
      throw BT::RuntimeError("The tree [", tree_ID, "] expands to more than ",
                             std::to_string(kMaxTreeNodes),
                             " nodes, more than a node UID can number");
    }
    counted_.emplace(tree_ID, nodes);
    return nodes;
  }

 private:
  // Stops counting once past the limit, so the sum stays small whatever the document holds.
  std::size_t nodesBelow(const XMLElement* parent) {
    std::size_t nodes = 0;
    for (auto child = parent->FirstChildElement(); child != nullptr && nodes <= kMaxTreeNodes;
         child = child->NextSiblingElement()) {
      nodes += 1 + (isSubTreeTag(child->Name()) ? nodesOf(attribute(child, "ID"), child)
                                                : nodesBelow(child));
    }
    return nodes;
  }

  void failOnCycle(const std::string& tree_ID, const XMLElement* reference) const {
    const auto first = std::find(chain_.begin(), chain_.end(), tree_ID);
    if (first == chain_.end()) {
      return;
    }
    std::string path;
    for (auto link = first; link != chain_.end(); ++link) {
      path += *link + " -> ";
    }
    failAt(reference,
           "The tree [" + tree_ID + "] includes itself through SubTree: " + path + tree_ID);
  }

  const TreeElements& trees_;
  std::map<std::string, std::size_t> counted_;
  std::vector<std::string> chain_;
};

// Trees are named as the parser names them; the first of two with one ID is the one used.
TreeElements treesOf(const XMLElement* xml_root) {
  TreeElements trees;
  int unnamed = 0;
  for (auto tree = xml_root->FirstChildElement("BehaviorTree"); tree != nullptr;
       tree = tree->NextSiblingElement("BehaviorTree")) {
    const char* ID = tree->Attribute("ID");
    trees.emplace(ID != nullptr ? ID : "BehaviorTree_" + std::to_string(unnamed++), tree);
  }
  return trees;
}

// The tree the factory builds: the one named as the main tree, or the only one. With several
// and none named, the factory refuses to choose and builds nothing.
std::vector<std::string> builtTrees(const XMLElement* xml_root, const TreeElements& trees) {
  if (const char* main_tree = xml_root->Attribute("main_tree_to_execute")) {
    return {main_tree};
  }
  if (trees.size() == 1) {
    return {trees.begin()->first};
  }
  return {};
}

void checkDocument(const tinyxml2::XMLDocument& document, const BT::BehaviorTreeFactory& factory) {
  const XMLElement* xml_root = document.RootElement();
  if (document.Error() || xml_root == nullptr) {
    return;
  }
  const TreeElements trees = treesOf(xml_root);
  for (const auto& [tree_ID, tree] : trees) {
    checkNodeKinds(tree, tree_ID, factory.manifests());
  }
  ExpansionCheck expansion(trees);
  for (const auto& tree_ID : builtTrees(xml_root, trees)) {
    expansion.nodesOf(tree_ID);
  }
}

}  // namespace

void checkTreeText(const std::string& xml_text, const BT::BehaviorTreeFactory& factory) {
  tinyxml2::XMLDocument document;
  document.Parse(xml_text.c_str(), xml_text.size());
  checkDocument(document, factory);
}

void checkTreeFile(const std::string& file_path, const BT::BehaviorTreeFactory& factory) {
  tinyxml2::XMLDocument document;
  document.LoadFile(file_path.c_str());
  checkDocument(document, factory);
}

}  // namespace behavior_tree::detail
