/*
 * Parses behavior tree XML into Tree objects. XMLParser::Pimpl keeps every loaded document alive
 * in opened_documents and maps each <BehaviorTree> ID to its element in tree_roots. Loading a file
 * or text follows its <include>s depth first, checks each document with VerifyXML against the
 * factory's manifests and the trees known so far, and then registers its trees. instantiateTree
 * picks the main tree and runs SubtreeExpansion to bound recursion and size. It then builds nodes
 * depth first through recursivelyCreateTree, which appends each node to Tree::nodes, links it to
 * its parent, and gives subtrees their blackboards.
 */
#include "behaviortree_cpp_v3/xml_parsing.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <utility>
#include <vector>

namespace BT {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

bool StrEqual(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}

[[noreturn]] void ThrowError(int line, const std::string& text) {
  throw RuntimeError("Error at line ", std::to_string(line), ": -> ", text);
}

// Counts child elements only; text and comments are not counted.
int ChildrenCount(const XMLElement* element) {
  int count = 0;
  for (auto child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    ++count;
  }
  return count;
}

// The directory part of a path, resolved to an absolute one.
std::string resolvedParentDirectory(const std::string& file_path) {
  const auto slash = file_path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : file_path.substr(0, slash + 1);
  char resolved[PATH_MAX];
  if (realpath(directory.c_str(), resolved) == nullptr) {
    throw std::runtime_error(std::string("Internal error in realpath(): ") + std::strerror(errno));
  }
  return resolved;
}

// An empty or absolute path, or an empty directory, keeps the path as given; "sub/a.xml" under
// "/trees" becomes "/trees/sub/a.xml".
std::string joinPath(const std::string& directory, const std::string& path) {
  if (path.empty() || path.front() == '/' || directory.empty()) {
    return path;
  }
  return directory + "/" + path;
}

void checkLeaf(const XMLElement* node, const char* name) {
  const int line = node->GetLineNum();
  if (ChildrenCount(node) != 0) {
    ThrowError(line, StrCat("The node <", name, "> must not have any child"));
  }
  if (node->Attribute("ID") == nullptr) {
    ThrowError(line, StrCat("The node <", name, "> must have the attribute [ID]"));
  }
}

// Any child element is rejected, and a first child <remap> gets its own message.
void checkSubTree(const XMLElement* node) {
  const int line = node->GetLineNum();
  if (const XMLElement* child = node->FirstChildElement()) {
    ThrowError(line, StrEqual(child->Name(), "remap") ? "<remap> was deprecated"
                                                      : "<SubTree> should not have any child");
  }
  if (node->Attribute("ID") == nullptr) {
    ThrowError(line, "The node <SubTree> must have the attribute [ID]");
  }
}

using RegisteredNodes = std::unordered_map<std::string, NodeType>;

bool isLeafType(NodeType type) {
  return type == NodeType::ACTION || type == NodeType::CONDITION;
}

// The node types each generic tag may name; a plain tag is its own ID.
bool genericTagFits(const std::string& tag, NodeType type) {
  if (tag == "Control") {
    return type == NodeType::CONTROL;
  }
  if (tag == "Decorator") {
    return type == NodeType::DECORATOR;
  }
  return isLeafType(type);
}

// Only kinds starting with 'A' take "an": "Action" gives "an Action" and "Control" gives "a
// Control".
std::string withArticle(const std::string& kind) {
  return (kind.front() == 'A' ? "an " : "a ") + kind;
}

// A generic tag naming a node of another kind builds it without the children it needs
// (<Action ID="Inverter"/> would tick a missing child); a leaf's children are never ticked.
void checkNodeKind(const XMLElement* node, const std::string& tree_ID,
                   const RegisteredNodes& registered_nodes) {
  const std::string tag = node->Name();
  const bool generic =
      tag == "Action" || tag == "Condition" || tag == "Control" || tag == "Decorator";
  // checkNode has already required an ID on every generic tag, so the attribute is present here.
  const std::string ID = generic ? node->Attribute("ID") : tag;
  const auto registered = registered_nodes.find(ID);
  if (registered == registered_nodes.end()) {
    // IDs that the registry does not know are not checked here.
    return;
  }
  const std::string kind = toStr(registered->second);
  if (generic && !genericTagFits(tag, registered->second)) {
    const std::string expected =
        tag == "Action" || tag == "Condition" ? "an Action or Condition" : withArticle(tag);
    ThrowError(node->GetLineNum(), StrCat("In tree [", tree_ID, "], <", tag, " ID=\"", ID,
                                          "\"> names ", withArticle(kind), ", not ", expected));
  }
  // A registered leaf written as its own tag, such as <MyAction>, must have no children.
  if (!generic && isLeafType(registered->second) && node->FirstChildElement() != nullptr) {
    ThrowError(node->GetLineNum(), StrCat("In tree [", tree_ID, "], the node <", tag, "> is ",
                                          withArticle(kind), " and must not have any child"));
  }
}

// Checks one element and then, recursively, every element below it within tree_ID. SubTree returns
// early, since it may have no children and names a tree rather than a node.
void checkNode(const XMLElement* node, const std::string& tree_ID,
               const RegisteredNodes& registered_nodes) {
  const int children_count = ChildrenCount(node);
  const char* name = node->Name();
  const int line = node->GetLineNum();
  if (StrEqual(name, "Decorator")) {
    if (children_count != 1) {
      ThrowError(line, "The node <Decorator> must have exactly 1 child");
    }
    if (node->Attribute("ID") == nullptr) {
      ThrowError(line, "The node <Decorator> must have the attribute [ID]");
    }
  } else if (StrEqual(name, "Action") || StrEqual(name, "Condition")) {
    checkLeaf(node, name);
  } else if (StrEqual(name, "Control")) {
    if (children_count == 0) {
      ThrowError(line, "The node <Control> must have at least 1 child");
    }
    if (node->Attribute("ID") == nullptr) {
      ThrowError(line, "The node <Control> must have the attribute [ID]");
    }
  } else if (StrEqual(name, "Sequence") || StrEqual(name, "SequenceStar") ||
             StrEqual(name, "Fallback")) {
    // These three tags must have children whether or not the registry lists them.
    if (children_count == 0) {
      ThrowError(line, "A Control node must have at least 1 child");
    }
  } else if (StrEqual(name, "SubTree")) {
    checkSubTree(node);
    return;
  } else {
    // Tags naming a tree from an earlier document pass here, because verify registers tree IDs as
    // SUBTREE.
    const auto registered = registered_nodes.find(name);
    if (registered == registered_nodes.end()) {
      ThrowError(line, std::string("Node not recognized: ") + name);
    }
    if (registered->second == NodeType::DECORATOR && children_count != 1) {
      ThrowError(line, StrCat("The node <", name, "> must have exactly 1 child"));
    }
  }
  checkNodeKind(node, tree_ID, registered_nodes);
  for (auto child = node->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    checkNode(child, tree_ID, registered_nodes);
  }
}

bool isSubTreeTag(const char* name) {
  return StrEqual(name, "SubTree") || StrEqual(name, "SubTreePlus");
}

const char* subTreeID(const XMLElement* subtree) {
  const char* ID = subtree->Attribute("ID");
  return ID != nullptr ? ID : "";
}

// Walks the trees a tree would be built from, through its SubTrees, before anything is built:
// a SubTree of its own tree would recurse until the stack overflows, a few SubTrees used twice
// at every level multiply into millions of nodes, and a long chain of SubTrees nests deeper
// than building, ticking and halting can recurse. Each tree is walked once.
class SubtreeExpansion {
 public:
  // Node UIDs are 16 bits wide and counted from 1.
  static constexpr size_t kMaxNodes = std::numeric_limits<uint16_t>::max();
  static constexpr size_t kMaxDepth = 1000;

  // Throws RuntimeError on the first of these faults.
  static void check(const std::map<std::string, const XMLElement*>& tree_roots,
                    const std::string& main_tree_ID) {
    SubtreeExpansion(tree_roots, main_tree_ID).walkTree(main_tree_ID, nullptr, 0);
  }

 private:
  SubtreeExpansion(const std::map<std::string, const XMLElement*>& tree_roots,
                   std::string main_tree_ID)
      : tree_roots_(tree_roots), main_tree_ID_(std::move(main_tree_ID)) {}

  // The size of a walked tree: its node count and how many levels its nodes nest below its root
  // element.
  struct Extent {
    size_t nodes = 0;
    size_t depth = 0;
  };

  // `depth`: nodes above this tree's root. Missing trees count as nothing; building reports
  // them.
  Extent walkTree(const std::string& tree_ID, const XMLElement* subtree_element, size_t depth) {
    // Each tree's extent is computed once and reused for every SubTree that names it. A chain of
    // 20 trees, each using the next twice, therefore costs 20 walks instead of about a million.
    auto walked = walked_.find(tree_ID);
    if (walked == walked_.end()) {
      const auto tree_root = tree_roots_.find(tree_ID);
      if (tree_root == tree_roots_.end()) {
        return {};
      }
      // Only trees still being walked sit in chain_, and a tree enters walked_ only after it
      // leaves the chain, so cycles are found before anything is cached. The main tree has no
      // SubTree element, but the chain is empty then, so that element is never dereferenced.
      checkNotInChain(tree_ID, subtree_element);
      chain_.push_back(tree_ID);
      const Extent extent = walkChildren(tree_root->second, depth);
      chain_.pop_back();
      // The limit is checked after the walk; walkChildren stops soon after passing it, so an
      // exploding count stays cheap.
      if (extent.nodes > kMaxNodes) {
        throw RuntimeError("The tree [", tree_ID, "] expands to more than ",
                           std::to_string(kMaxNodes), " nodes, more than a node UID can number");
      }
      walked = walked_.emplace(tree_ID, extent).first;
    }
    // Example: a tree used at depth 998 whose nodes nest 5 deep reaches 1003 and is rejected, even
    // when its extent was cached from a shallower use.
    if (depth + walked->second.depth > kMaxDepth) {
      throwTooDeep(subtree_element);
    }
    return walked->second;
  }

  // Stops past the node limit, so the count stays small whatever the document multiplies to.
  Extent walkChildren(const XMLElement* parent, size_t depth) {
    Extent extent;
    for (auto child = parent->FirstChildElement(); child != nullptr && extent.nodes <= kMaxNodes;
         child = child->NextSiblingElement()) {
      // Bounds the walk's own recursion as well as the tree's nesting.
      if (depth >= kMaxDepth) {
        throwTooDeep(child);
      }
      // A SubTree element counts as one node plus the whole tree it names, matching the node and
      // subtree that building creates.
      const Extent below = isSubTreeTag(child->Name())
                               ? walkTree(subTreeID(child), child, depth + 1)
                               : walkChildren(child, depth + 1);
      // Example: children X and a SubTree of a 3-node tree nested 2 deep give 1 + (1 + 3) = 5
      // nodes and a depth of max(1, 1 + 2) = 3.
      extent.nodes += 1 + below.nodes;
      extent.depth = std::max(extent.depth, 1 + below.depth);
    }
    return extent;
  }

  void checkNotInChain(const std::string& tree_ID, const XMLElement* subtree_element) const {
    const auto in_chain = std::find(chain_.begin(), chain_.end(), tree_ID);
    if (in_chain == chain_.end()) {
      return;
    }
    std::string path;
    // Example: walking A, then B, then reaching A again reports "A -> B -> A".
    for (auto link = in_chain; link != chain_.end(); ++link) {
      path += *link + " -> ";
    }
    ThrowError(subtree_element->GetLineNum(),
               StrCat("The tree [", tree_ID, "] includes itself through SubTree: ", path, tree_ID));
  }

  [[noreturn]] void throwTooDeep(const XMLElement* element) const {
    ThrowError(element->GetLineNum(),
               StrCat("The tree [", main_tree_ID_, "] nests its nodes more than ",
                      std::to_string(kMaxDepth), " deep"));
  }

  const std::map<std::string, const XMLElement*>& tree_roots_;
  const std::string main_tree_ID_;
  // Trees fully walked, with their extents.
  std::map<std::string, Extent> walked_;
  // Trees on the current SubTree path, outermost first.
  std::vector<std::string> chain_;
};

}  // namespace

// Checks one document's structure against the registered node IDs without building anything.
// Unnamed trees are called BehaviorTree_0, BehaviorTree_1 and so on in document order, and these
// names are used only in messages.
void VerifyXML(const std::string& xml_text, const RegisteredNodes& registered_nodes) {
  XMLDocument doc;
  if (doc.Parse(xml_text.c_str(), xml_text.size()) != tinyxml2::XML_SUCCESS) {
    throw RuntimeError("Error parsing the XML: ", doc.ErrorName());
  }
  const XMLElement* xml_root = doc.RootElement();
  if (xml_root == nullptr || !StrEqual(xml_root->Name(), "root")) {
    throw RuntimeError("The XML must have a root node called <root>");
  }
  if (auto models = xml_root->FirstChildElement("TreeNodesModel")) {
    if (auto second = models->NextSiblingElement("TreeNodesModel")) {
      ThrowError(second->GetLineNum(), " Only a single node <TreeNodesModel> is supported");
    }
  }
  int unnamed_trees = 0;
  for (auto bt_root = xml_root->FirstChildElement("BehaviorTree"); bt_root != nullptr;
       bt_root = bt_root->NextSiblingElement("BehaviorTree")) {
    if (ChildrenCount(bt_root) != 1) {
      ThrowError(bt_root->GetLineNum(), "The node <BehaviorTree> must have exactly 1 child");
    }
    const char* tree_ID = bt_root->Attribute("ID");
    checkNode(bt_root->FirstChildElement(),
              tree_ID != nullptr ? tree_ID : "BehaviorTree_" + std::to_string(unnamed_trees++),
              registered_nodes);
  }
}

// ---------------------------------------------------------------------------

struct XMLParser::Pimpl {
  explicit Pimpl(const BehaviorTreeFactory& the_factory) : factory(the_factory) {}

  void loadDocImpl(XMLDocument* doc, bool add_includes);
  void loadIncludes(const XMLElement* xml_root);
  void verify(XMLDocument* doc) const;
  void registerTrees(const XMLElement* xml_root);
  std::string mainTreeID() const;

  void recursivelyCreateTree(const std::string& tree_ID, Tree& output_tree,
                             const Blackboard::Ptr& blackboard, const TreeNode::Ptr& root_parent);
  void createChildren(const TreeNode::Ptr& node, const XMLElement* element, Tree& output_tree,
                      const Blackboard::Ptr& blackboard);
  void createSubtree(const TreeNode::Ptr& node, const XMLElement* element, Tree& output_tree,
                     const Blackboard::Ptr& blackboard);
  TreeNode::Ptr createNodeFromXML(const XMLElement* element, const Blackboard::Ptr& blackboard,
                                  const TreeNode::Ptr& node_parent) const;
  void bindPorts(const TreeNodeManifest& manifest, const std::string& instance_name,
                 const PortsRemapping& attributes, const Blackboard::Ptr& blackboard,
                 NodeConfiguration& config) const;

  const BehaviorTreeFactory& factory;
  // tree_roots points into these documents, so each one stays loaded as long as the parser.
  // Includes are appended as they are opened.
  std::list<std::unique_ptr<XMLDocument>> opened_documents;
  // The first tree registered under an ID wins, because map::insert ignores later duplicates.
  std::map<std::string, const XMLElement*> tree_roots;
  // The directory that relative include paths are joined to; when it is empty, paths are used as
  // written.
  std::string current_path;
  // Numbers unnamed trees across all documents, so unnamed trees from two files get distinct
  // names.
  int suffix_count = 0;
};

// Included documents are loaded, verified and registered first, so their trees count as known IDs
// when this document is verified. This document's own trees are registered only after it passes.
void XMLParser::Pimpl::loadDocImpl(XMLDocument* doc, bool add_includes) {
  // Callers do not check the results of LoadFile and Parse, so their errors surface here.
  if (doc->Error()) {
    throw RuntimeError("Error parsing the XML: ", doc->ErrorName());
  }
  const XMLElement* xml_root = doc->RootElement();
  if (xml_root == nullptr) {
    throw RuntimeError("The XML must have a root node called <root>");
  }
  if (add_includes) {
    loadIncludes(xml_root);
  }
  verify(doc);
  registerTrees(xml_root);
}

void XMLParser::Pimpl::loadIncludes(const XMLElement* xml_root) {
  for (auto include = xml_root->FirstChildElement("include"); include != nullptr;
       include = include->NextSiblingElement("include")) {
    if (include->Attribute("ros_pkg") != nullptr) {
      throw RuntimeError(
          "Using attribute [ros_pkg] in <include>, but this library was compiled without ROS "
          "support. Recompile the BehaviorTree.CPP using catkin");
    }
    const char* path_attribute = include->Attribute("path");
    const std::string file_path = joinPath(current_path, path_attribute ? path_attribute : "");
    // The document is stored before loading, so its elements outlive this call.
    opened_documents.emplace_back(new XMLDocument());
    XMLDocument* next_doc = opened_documents.back().get();
    next_doc->LoadFile(file_path.c_str());
    // Nested includes resolve against their own file's directory, and the previous directory is
    // restored for the next sibling include.
    const std::string saved_path = current_path;
    current_path = resolvedParentDirectory(file_path);
    loadDocImpl(next_doc, true);
    current_path = saved_path;
  }
}

// Factory IDs are inserted first and insert does not overwrite, so a tree named like a registered
// node keeps the node's type.
void XMLParser::Pimpl::verify(XMLDocument* doc) const {
  std::unordered_map<std::string, NodeType> registered_nodes;
  for (const auto& [ID, manifest] : factory.manifests()) {
    registered_nodes.insert({ID, manifest.type});
  }
  for (const auto& [ID, root] : tree_roots) {
    registered_nodes.insert({ID, NodeType::SUBTREE});
  }
  // Checked on the printed form, so line numbers refer to that text.
  tinyxml2::XMLPrinter printer;
  doc->Print(&printer);
  // CStrSize counts the terminating null, hence the minus one.
  VerifyXML(std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)),
            registered_nodes);
}

void XMLParser::Pimpl::registerTrees(const XMLElement* xml_root) {
  for (auto bt_node = xml_root->FirstChildElement("BehaviorTree"); bt_node != nullptr;
       bt_node = bt_node->NextSiblingElement("BehaviorTree")) {
    const char* ID = bt_node->Attribute("ID");
    const std::string tree_name =
        ID != nullptr ? std::string(ID) : "BehaviorTree_" + std::to_string(suffix_count++);
    tree_roots.insert({tree_name, bt_node});
  }
}

// Only the first opened document's main_tree_to_execute counts. Without it, a parser holding
// exactly one tree uses that tree, and any other case throws.
std::string XMLParser::Pimpl::mainTreeID() const {
  if (!opened_documents.empty()) {
    const XMLElement* first_root = opened_documents.front()->RootElement();
    if (const char* main_tree = first_root->Attribute("main_tree_to_execute")) {
      return main_tree;
    }
  }
  if (tree_roots.size() == 1) {
    return tree_roots.begin()->first;
  }
  throw RuntimeError("[main_tree_to_execute] was not specified correctly");
}

void XMLParser::Pimpl::recursivelyCreateTree(const std::string& tree_ID, Tree& output_tree,
                                             const Blackboard::Ptr& blackboard,
                                             const TreeNode::Ptr& root_parent) {
  const auto tree_root = tree_roots.find(tree_ID);
  if (tree_root == tree_roots.end()) {
    throw std::runtime_error(std::string("Can't find a tree with name: ") + tree_ID);
  }
  // This is the single root element that VerifyXML required under <BehaviorTree>.
  const XMLElement* root_element = tree_root->second->FirstChildElement();
  // A std::function is used so the lambda can call itself. Nodes are appended in preorder, so the
  // main tree's root becomes nodes[0], which Tree::rootNode returns.
  std::function<void(const TreeNode::Ptr&, const XMLElement*)> create_step =
      [&](const TreeNode::Ptr& parent, const XMLElement* element) {
        TreeNode::Ptr node = createNodeFromXML(element, blackboard, parent);
        output_tree.nodes.push_back(node);
        // The named tree is built beneath a subtree node instead of its XML children.
        if (node->type() == NodeType::SUBTREE) {
          createSubtree(node, element, output_tree, blackboard);
          return;
        }
        for (auto child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
          create_step(node, child);
        }
      };
  create_step(root_parent, root_element);
}

// SubtreeNode, from the SubTree tag, either shares the parent's blackboard or gets an isolated
// child blackboard. Any other subtree node, such as SubtreePlusNode, always gets a child
// blackboard that remaps values written as pointers and stores other values as string entries.
void XMLParser::Pimpl::createSubtree(const TreeNode::Ptr& node, const XMLElement* element,
                                     Tree& output_tree, const Blackboard::Ptr& blackboard) {
  if (dynamic_cast<const SubtreeNode*>(node.get()) != nullptr) {
    bool is_isolated = true;
    if (const char* shared = element->Attribute("__shared_blackboard")) {
      // A __shared_blackboard of true builds the subtree on the parent's blackboard, with no
      // remapping.
      is_isolated = !convertFromString<bool>(shared);
    }
    if (!is_isolated) {
      recursivelyCreateTree(node->name(), output_tree, blackboard, node);
      return;
    }
    // Each attribute maps an entry of the subtree to one of the parent, by
    // the literal key.
    auto subtree_bb = Blackboard::create(blackboard);
    for (auto attr = element->FirstAttribute(); attr != nullptr; attr = attr->Next()) {
      if (!StrEqual(attr->Name(), "ID")) {
        subtree_bb->addSubtreeRemapping(attr->Name(), attr->Value());
      }
    }
    output_tree.blackboard_stack.push_back(subtree_bb);
    recursivelyCreateTree(node->name(), output_tree, subtree_bb, node);
    return;
  }

  auto subtree_bb = Blackboard::create(blackboard);
  // Pushed before its tree is built, so blackboard_stack lists parents before the blackboards of
  // their subtrees.
  output_tree.blackboard_stack.push_back(subtree_bb);
  bool do_autoremap = false;
  for (auto attr = element->FirstAttribute(); attr != nullptr; attr = attr->Next()) {
    const char* attr_name = attr->Name();
    const char* attr_value = attr->Value();
    if (StrEqual(attr_name, "ID")) {
      continue;
    }
    if (StrEqual(attr_name, "__autoremap")) {
      do_autoremap = convertFromString<bool>(attr_value);
    } else if (TreeNode::isBlackboardPointer(attr_value)) {
      // Example: goal="{target}" links the subtree's goal to the parent's target, while speed="2"
      // stores the string "2" in the subtree's own speed entry.
      subtree_bb->addSubtreeRemapping(attr_name, TreeNode::stripBlackboardPointer(attr_value));
    } else {
      subtree_bb->set(attr_name, std::string(attr_value));
    }
  }
  subtree_bb->enableAutoRemapping(do_autoremap);
  recursivelyCreateTree(node->name(), output_tree, subtree_bb, node);
}

TreeNode::Ptr XMLParser::Pimpl::createNodeFromXML(const XMLElement* element,
                                                  const Blackboard::Ptr& blackboard,
                                                  const TreeNode::Ptr& node_parent) const {
  const std::string element_name = element->Name();
  const char* element_ID = element->Attribute("ID");
  const NodeType generic_type = convertFromString<NodeType>(element_name);

  // <Action ID="X">: X; <SubTree ID="X">: "SubTree"; <X>: X.
  std::string ID = element_name;
  if (generic_type != NodeType::UNDEFINED && generic_type != NodeType::SUBTREE) {
    ID = element_ID != nullptr ? element_ID : "";
  }
  const char* alias = element->Attribute("name");
  // A subtree node is named by its tree ID regardless of any name attribute, because subtrees are
  // looked up by node->name().
  std::string instance_name = alias != nullptr ? alias : ID;
  if (generic_type == NodeType::SUBTREE) {
    instance_name = element_ID != nullptr ? element_ID : "";
  }

  PortsRemapping attributes;
  // SubTree passes no attributes as ports, because createSubtree reads them itself. Other subtree
  // tags keep them as input_ports below.
  if (element_name != "SubTree") {
    for (auto attr = element->FirstAttribute(); attr != nullptr; attr = attr->Next()) {
      if (!IsReservedPortname(attr->Name())) {
        attributes[attr->Name()] = attr->Value();
      }
    }
  }

  NodeConfiguration config;
  config.blackboard = blackboard;
  if (generic_type == NodeType::SUBTREE) {
    // A subtree's attributes are remappings of its blackboard, not ports.
    config.input_ports = attributes;
  } else if (auto manifest = factory.manifests().find(ID); manifest != factory.manifests().end()) {
    bindPorts(manifest->second, instance_name, attributes, blackboard, config);
  }

  TreeNode::Ptr node = factory.instantiateTreeNode(instance_name, ID, config);
  // Parents hold raw pointers, and output_tree.nodes owns every node. A subtree node is a
  // decorator, so its tree's root becomes its child.
  if (node_parent) {
    if (auto control_parent = dynamic_cast<ControlNode*>(node_parent.get())) {
      control_parent->addChild(node.get());
    } else if (auto decorator_parent = dynamic_cast<DecoratorNode*>(node_parent.get())) {
      decorator_parent->setChild(node.get());
    }
  }
  return node;
}

// Works in four passes: reject attributes the manifest lacks, create missing blackboard entries,
// split values into input and output ports by direction, and add defaults for unset inputs.
void XMLParser::Pimpl::bindPorts(const TreeNodeManifest& manifest, const std::string& instance_name,
                                 const PortsRemapping& attributes,
                                 const Blackboard::Ptr& blackboard,
                                 NodeConfiguration& config) const {
  for (const auto& [port_name, value] : attributes) {
    if (manifest.ports.count(port_name) == 0) {
      throw RuntimeError("Possible typo? In the XML, you tried to remap port \"", port_name,
                         "\" in node [", manifest.registration_ID, " / ", instance_name,
                         "], but the manifest of this node does not contain a port with this "
                         "name.");
    }
  }
  // Every bound entry exists (empty, with the port's type) from now on.
  for (const auto& [port_name, value] : attributes) {
    const auto key = TreeNode::getRemappedKey(port_name, value);
    // Literal values need no entry.
    if (!key) {
      continue;
    }
    const std::string entry_key = static_cast<std::string>(*key);
    const PortInfo& port_info = manifest.ports.at(port_name);
    // A type clash throws only when both ports are strongly typed and the existing entry is not
    // std::string. An entry first made by an int port and then used by a double port throws; one
    // first made as std::string does not.
    const PortInfo* previous = blackboard->portInfo(entry_key);
    if (previous == nullptr) {
      blackboard->createEntry(entry_key, port_info);
    } else if (previous->isStronglyTyped() && port_info.isStronglyTyped() &&
               *previous->type() != *port_info.type() && *previous->type() != typeid(std::string)) {
      blackboard->debugMessage();
      throw RuntimeError("The creation of the tree failed because the port [", entry_key,
                         "] was initially created with type [", demangle(previous->type()),
                         "] and, later type [", demangle(port_info.type()),
                         "] was used somewhere else.");
    }
  }
  for (const auto& [port_name, value] : attributes) {
    // INOUT ports go into both maps.
    const PortDirection direction = manifest.ports.at(port_name).direction();
    if (direction != PortDirection::OUTPUT) {
      config.input_ports.insert({port_name, value});
    }
    if (direction != PortDirection::INPUT) {
      config.output_ports.insert({port_name, value});
    }
  }
  // An empty default counts as none, so such a port stays unset.
  for (const auto& [port_name, port_info] : manifest.ports) {
    if (port_info.direction() != PortDirection::OUTPUT &&
        config.input_ports.count(port_name) == 0 && !port_info.defaultValue().empty()) {
      config.input_ports.insert({port_name, port_info.defaultValue()});
    }
  }
}

// ---------------------------------------------------------------------------

XMLParser::XMLParser(const BehaviorTreeFactory& factory)
    : impl_(std::make_unique<Pimpl>(factory)) {}

XMLParser::~XMLParser() = default;

// The directory is set before loading, so this file's includes resolve against it.
void XMLParser::loadFromFile(const std::string& filename, bool add_includes) {
  impl_->opened_documents.emplace_back(new XMLDocument());
  XMLDocument* doc = impl_->opened_documents.back().get();
  impl_->current_path = resolvedParentDirectory(filename);
  doc->LoadFile(filename.c_str());
  impl_->loadDocImpl(doc, add_includes);
}

// current_path is kept from earlier loads, so includes in text resolve against the last file's
// directory, or are used as written when no file was loaded.
void XMLParser::loadFromText(const std::string& xml_text, bool add_includes) {
  impl_->opened_documents.emplace_back(new XMLDocument());
  XMLDocument* doc = impl_->opened_documents.back().get();
  doc->Parse(xml_text.c_str(), xml_text.size());
  impl_->loadDocImpl(doc, add_includes);
}

// Names come in ID order, as the map keeps them.
std::vector<std::string> XMLParser::registeredBehaviorTrees() const {
  std::vector<std::string> names;
  for (const auto& [name, root] : impl_->tree_roots) {
    names.push_back(name);
  }
  return names;
}

Tree XMLParser::instantiateTree(const Blackboard::Ptr& root_blackboard,
                                std::string main_tree_to_execute) {
  Tree output_tree;
  if (main_tree_to_execute.empty()) {
    main_tree_to_execute = impl_->mainTreeID();
  }
  if (!root_blackboard) {
    throw RuntimeError("XMLParser::instantiateTree needs a non-empty root_blackboard");
  }
  // Rejects cycles, oversized expansions and over-deep expansions before any node is built.
  SubtreeExpansion::check(impl_->tree_roots, main_tree_to_execute);
  // The root blackboard comes first in blackboard_stack, which is the one rootBlackboard returns.
  output_tree.blackboard_stack.push_back(root_blackboard);
  impl_->recursivelyCreateTree(main_tree_to_execute, output_tree, root_blackboard, {});
  // Gives every node the tree's wake-up signal.
  output_tree.initialize();
  return output_tree;
}

// Drops every loaded document and tree and restarts the numbering of unnamed trees, keeping only
// the factory.
void XMLParser::clearInternalState() {
  const BehaviorTreeFactory& factory = impl_->factory;
  impl_ = std::make_unique<Pimpl>(factory);
}

}  // namespace BT
