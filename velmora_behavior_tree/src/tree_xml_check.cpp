#include "tree_xml_check.hpp"

#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <set>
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

// Walks what a tree expands to, following each SubTree into the tree it names, without
// building anything. Each tree is walked once, however often it is referenced; the walk goes
// no deeper than a tree may nest, so it cannot overflow the stack itself.
class ExpansionCheck {
 public:
  explicit ExpansionCheck(const TreeElements& trees) : trees_(trees) {}

  // Throws on a tree that includes itself, nests too deep or has too many nodes.
  void check(const std::string& main_tree_ID) {
    main_tree_ID_ = main_tree_ID;
    extentOf(main_tree_ID, nullptr, 0);
  }

 private:
  struct Extent {
    std::size_t nodes = 0;
    std::size_t depth = 0;  // nodes on the longest path down from the tree's root
  };

  // `depth`: nodes above the tree on the path from the main tree's root. A tree not in the
  // document counts as nothing: the factory reports it.
  Extent extentOf(const std::string& tree_ID, const XMLElement* subtree, std::size_t depth) {
    auto counted = counted_.find(tree_ID);
    if (counted == counted_.end()) {
      const auto tree = trees_.find(tree_ID);
      if (tree == trees_.end()) {
        return {};
      }
      failOnCycle(tree_ID, subtree);
      chain_.push_back(tree_ID);
      const Extent extent = extentBelow(tree->second, depth);
      chain_.pop_back();
      if (extent.nodes > kMaxTreeNodes) {
        throw BT::RuntimeError("The tree [", tree_ID, "] expands to more than ",
                               std::to_string(kMaxTreeNodes),
                               " nodes, more than a node UID can number");
      }
      counted = counted_.emplace(tree_ID, extent).first;
    }
    if (depth + counted->second.depth > kMaxTreeDepth) {
      failTooDeep(subtree);
    }
    return counted->second;
  }

  // Stops counting once past the limit, so the sum stays small whatever the document holds.
  Extent extentBelow(const XMLElement* parent, std::size_t depth) {
    Extent extent;
    for (auto child = parent->FirstChildElement();
         child != nullptr && extent.nodes <= kMaxTreeNodes; child = child->NextSiblingElement()) {
      if (depth + 1 > kMaxTreeDepth) {
        failTooDeep(child);
      }
      const Extent below = isSubTreeTag(child->Name())
                               ? extentOf(attribute(child, "ID"), child, depth + 1)
                               : extentBelow(child, depth + 1);
      extent.nodes += 1 + below.nodes;
      extent.depth = std::max(extent.depth, 1 + below.depth);
    }
    return extent;
  }

  [[noreturn]] void failTooDeep(const XMLElement* element) const {
    failAt(element, "The tree [" + main_tree_ID_ + "] nests its nodes more than " +
                        std::to_string(kMaxTreeDepth) + " deep");
  }

  void failOnCycle(const std::string& tree_ID, const XMLElement* subtree) const {
    const auto first = std::find(chain_.begin(), chain_.end(), tree_ID);
    if (first == chain_.end()) {
      return;
    }
    std::string path;
    for (auto link = first; link != chain_.end(); ++link) {
      path += *link + " -> ";
    }
    failAt(subtree,
           "The tree [" + tree_ID + "] includes itself through SubTree: " + path + tree_ID);
  }

  const TreeElements& trees_;
  std::string main_tree_ID_;
  std::map<std::string, Extent> counted_;
  std::vector<std::string> chain_;
};

// The trees of a document and of the files it includes, as the parser collects them: trees
// are named as the parser names them, and the first of two with one ID is the one used. The
// documents stay loaded as long as their trees are walked.
class TreeCollection {
 public:
  // `main_file`: the file the document was read from, if any, so that it cannot include itself.
  explicit TreeCollection(const std::optional<std::filesystem::path>& main_file) {
    if (main_file) {
      loaded_.insert(*main_file);
      include_chain_.push_back(*main_file);
    }
  }

  // `base_dir`: where the document's relative include paths start.
  void collect(const XMLElement* xml_root, const std::filesystem::path& base_dir) {
    for (auto tree = xml_root->FirstChildElement("BehaviorTree"); tree != nullptr;
         tree = tree->NextSiblingElement("BehaviorTree")) {
      const char* ID = tree->Attribute("ID");
      trees_.emplace(ID != nullptr ? ID : "BehaviorTree_" + std::to_string(unnamed_++), tree);
    }
    for (auto include = xml_root->FirstChildElement("include"); include != nullptr;
         include = include->NextSiblingElement("include")) {
      collectIncluded(include, base_dir);
    }
  }

  const TreeElements& trees() const { return trees_; }

 private:
  // A file that includes itself, directly or through others, would be loaded without end.
  // Paths given by package (ros_pkg) are not resolved here; files that do not load are left
  // to the factory to report.
  void collectIncluded(const XMLElement* include, const std::filesystem::path& base_dir) {
    const char* path = include->Attribute("path");
    if (path == nullptr || include->Attribute("ros_pkg") != nullptr) {
      return;
    }
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(base_dir / path, error);
    if (error) {
      return;
    }
    if (std::find(include_chain_.begin(), include_chain_.end(), file) != include_chain_.end()) {
      failAt(include, "The file " + file.string() + " includes itself");
    }
    if (!loaded_.insert(file).second) {
      return;
    }
    tinyxml2::XMLDocument& document = documents_.emplace_back();
    if (document.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS ||
        document.RootElement() == nullptr) {
      return;
    }
    include_chain_.push_back(file);
    collect(document.RootElement(), file.parent_path());
    include_chain_.pop_back();
  }

  TreeElements trees_;
  int unnamed_ = 0;
  std::list<tinyxml2::XMLDocument> documents_;
  std::set<std::filesystem::path> loaded_;
  std::vector<std::filesystem::path> include_chain_;
};

// The tree the factory builds: the one named as the main tree, or the only one. With several
// and none named, the factory refuses to choose and builds nothing.
std::optional<std::string> builtTree(const XMLElement* xml_root, const TreeElements& trees) {
  if (const char* main_tree = xml_root->Attribute("main_tree_to_execute")) {
    return main_tree;
  }
  if (trees.size() == 1) {
    return trees.begin()->first;
  }
  return std::nullopt;
}

// `main_file`: the file the document was read from; text includes relative to the working
// directory.
void checkDocument(const tinyxml2::XMLDocument& document,
                   const std::optional<std::filesystem::path>& main_file,
                   const BT::BehaviorTreeFactory& factory) {
  const XMLElement* xml_root = document.RootElement();
  if (document.Error() || xml_root == nullptr) {
    return;
  }
  TreeCollection collection(main_file);
  collection.collect(xml_root,
                     main_file ? main_file->parent_path() : std::filesystem::current_path());
  const TreeElements& trees = collection.trees();
  for (const auto& [tree_ID, tree] : trees) {
    checkNodeKinds(tree, tree_ID, factory.manifests());
  }
  if (const auto main_tree_ID = builtTree(xml_root, trees)) {
    ExpansionCheck(trees).check(*main_tree_ID);
  }
}

}  // namespace

void checkTreeText(const std::string& xml_text, const BT::BehaviorTreeFactory& factory) {
  tinyxml2::XMLDocument document;
  document.Parse(xml_text.c_str(), xml_text.size());
  checkDocument(document, std::nullopt, factory);
}

void checkTreeFile(const std::string& file_path, const BT::BehaviorTreeFactory& factory) {
  tinyxml2::XMLDocument document;
  if (document.LoadFile(file_path.c_str()) != tinyxml2::XML_SUCCESS) {
    return;
  }
  std::error_code error;
  const std::filesystem::path main_file = std::filesystem::weakly_canonical(file_path, error);
  checkDocument(document, error ? std::filesystem::absolute(file_path) : main_file, factory);
}

}  // namespace behavior_tree::detail
