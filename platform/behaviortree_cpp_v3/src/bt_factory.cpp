/*
 * Keeps the registry that maps each node ID to a builder function and a manifest, and turns XML
 * tree descriptions into Tree objects through an XMLParser. The constructor registers the built-in
 * controls and decorators and records their IDs so they can never be unregistered. Node types are
 * added through registerBuilder, either directly, through the simple-functor helpers, or from a
 * plugin's registration function. Trees come either from a one-off parser
 * (createTreeFromText/File) or from the long-lived parser_, which accumulates trees given to
 * registerBehaviorTreeFromFile/Text for createTree to instantiate by name. Both paths copy the
 * current manifests into the Tree.
 */
#include "behaviortree_cpp_v3/bt_factory.h"

#include <iostream>

#include "behaviortree_cpp_v3/utils/shared_library.h"
#include "behaviortree_cpp_v3/xml_parsing.h"

namespace BT {

BehaviorTreeFactory::BehaviorTreeFactory() : parser_(std::make_shared<XMLParser>(*this)) {
  // Registering the same ID twice throws, so every name below must be unique.
  registerNodeType<FallbackNode>("Fallback");
  registerNodeType<SequenceNode>("Sequence");
  registerNodeType<SequenceStarNode>("SequenceStar");
  registerNodeType<ParallelNode>("Parallel");
  registerNodeType<ReactiveSequence>("ReactiveSequence");
  registerNodeType<ReactiveFallback>("ReactiveFallback");
  registerNodeType<IfThenElseNode>("IfThenElse");
  registerNodeType<WhileDoElseNode>("WhileDoElse");

  registerNodeType<InverterNode>("Inverter");
  registerNodeType<RetryNode>("RetryUntilSuccessful");
  registerNodeType<KeepRunningUntilFailureNode>("KeepRunningUntilFailure");
  registerNodeType<RepeatNode>("Repeat");
  registerNodeType<TimeoutNode>("Timeout");
  registerNodeType<DelayNode>("Delay");
  registerNodeType<ForceSuccessNode>("ForceSuccess");
  registerNodeType<ForceFailureNode>("ForceFailure");

  registerNodeType<AlwaysFailureNode>("AlwaysFailure");
  registerNodeType<AlwaysSuccessNode>("AlwaysSuccess");
  registerNodeType<SetBlackboard>("SetBlackboard");

  registerNodeType<SubtreeNode>("SubTree");
  registerNodeType<SubtreePlusNode>("SubTreePlus");

  registerNodeType<BlackboardPreconditionNode<int>>("BlackboardCheckInt");
  registerNodeType<BlackboardPreconditionNode<double>>("BlackboardCheckDouble");
  registerNodeType<BlackboardPreconditionNode<std::string>>("BlackboardCheckString");
  registerNodeType<BlackboardPreconditionNode<bool>>("BlackboardCheckBool");

  registerNodeType<SwitchNode<2>>("Switch2");
  registerNodeType<SwitchNode<3>>("Switch3");
  registerNodeType<SwitchNode<4>>("Switch4");
  registerNodeType<SwitchNode<5>>("Switch5");
  registerNodeType<SwitchNode<6>>("Switch6");

  // Runs after all the registrations above, so exactly these IDs become built-in; anything
  // registered later, plugins included, stays removable.
  for (const auto& [ID, builder] : builders_) {
    builtin_IDs_.insert(ID);
  }
}

BehaviorTreeFactory::~BehaviorTreeFactory() = default;

// Returns false when ID is unknown and true after erasing both its builder and its manifest; a
// built-in ID throws before anything is erased.
bool BehaviorTreeFactory::unregisterBuilder(const std::string& ID) {
  if (builtin_IDs_.count(ID) != 0) {
    throw LogicError("You can not remove the builtin registration ID [", ID, "]");
  }
  if (builders_.erase(ID) == 0) {
    return false;
  }
  manifests_.erase(ID);
  return true;
}

void BehaviorTreeFactory::registerBuilder(const TreeNodeManifest& manifest,
                                          const NodeBuilder& builder) {
  // A duplicate throws rather than replacing the old entry, which keeps builders_ and manifests_
  // keyed by the same IDs.
  if (builders_.count(manifest.registration_ID) != 0) {
    throw BehaviorTreeException("ID [", manifest.registration_ID, "] already registered");
  }
  builders_.insert({manifest.registration_ID, builder});
  manifests_.insert({manifest.registration_ID, manifest});
}

void BehaviorTreeFactory::registerSimpleAction(const std::string& ID,
                                               const SimpleActionNode::TickFunctor& tick_functor,
                                               PortsList ports) {
  // tick_functor is captured by copy, so the caller's functor object need not outlive the
  // registration.
  NodeBuilder builder = [tick_functor](const std::string& name, const NodeConfiguration& config) {
    return std::make_unique<SimpleActionNode>(name, tick_functor, config);
  };
  registerBuilder({NodeType::ACTION, ID, std::move(ports), {}}, builder);
}

void BehaviorTreeFactory::registerSimpleCondition(
    const std::string& ID, const SimpleConditionNode::TickFunctor& tick_functor, PortsList ports) {
  // Same pattern as registerSimpleAction, with node type CONDITION.
  NodeBuilder builder = [tick_functor](const std::string& name, const NodeConfiguration& config) {
    return std::make_unique<SimpleConditionNode>(name, tick_functor, config);
  };
  registerBuilder({NodeType::CONDITION, ID, std::move(ports), {}}, builder);
}

void BehaviorTreeFactory::registerSimpleDecorator(
    const std::string& ID, const SimpleDecoratorNode::TickFunctor& tick_functor, PortsList ports) {
  // Same pattern as registerSimpleAction, with node type DECORATOR; the functor also receives the
  // child's status.
  NodeBuilder builder = [tick_functor](const std::string& name, const NodeConfiguration& config) {
    return std::make_unique<SimpleDecoratorNode>(name, tick_functor, config);
  };
  registerBuilder({NodeType::DECORATOR, ID, std::move(ports), {}}, builder);
}

void BehaviorTreeFactory::registerFromPlugin(const std::string& file_path) {
  // Never unloaded: the registered builders point into the library.
  SharedLibrary loader;
  // The library's PLUGIN_SYMBOL function is called with this factory, so it can register its own
  // node types.
  loader.load(file_path);
  if (!loader.hasSymbol(PLUGIN_SYMBOL)) {
    std::cout << "ERROR loading library [" << file_path << "]: can't find symbol [" << PLUGIN_SYMBOL
              << "]" << std::endl;
    // A library without the symbol only prints an error and registers nothing.
    return;
  }
  using RegisterFunction = void (*)(BehaviorTreeFactory&);
  auto register_nodes = reinterpret_cast<RegisterFunction>(loader.getSymbol(PLUGIN_SYMBOL));
  register_nodes(*this);
}

void BehaviorTreeFactory::registerFromROSPlugins() {
  // This build always throws here.
  throw RuntimeError(
      "Using attribute [ros_pkg] in <include>, but this library was compiled "
      "without ROS support. Recompile the BehaviorTree.CPP using catkin");
}

// Looks up the builder for ID and calls it with name and config. An unknown ID prints every
// registered ID to stderr and then throws.
std::unique_ptr<TreeNode> BehaviorTreeFactory::instantiateTreeNode(
    const std::string& name, const std::string& ID, const NodeConfiguration& config) const {
  auto builder = builders_.find(ID);
  if (builder == builders_.end()) {
    std::cerr << ID << " not included in this list:" << std::endl;
    for (const auto& [known_ID, known_builder] : builders_) {
      std::cerr << known_ID << std::endl;
    }
    throw RuntimeError("BehaviorTreeFactory: ID [", ID, "] not registered");
  }
  std::unique_ptr<TreeNode> node = builder->second(name, config);
  // Sets the registration ID after construction, so the node carries it even when its constructor
  // sets none.
  node->setRegistrationID(ID);
  return node;
}

const std::unordered_map<std::string, NodeBuilder>& BehaviorTreeFactory::builders() const {
  return builders_;
}

const std::unordered_map<std::string, TreeNodeManifest>& BehaviorTreeFactory::manifests() const {
  return manifests_;
}

const std::set<std::string>& BehaviorTreeFactory::builtinNodes() const {
  return builtin_IDs_;
}

void BehaviorTreeFactory::warnIfTreesRegistered() const {
  // The one-off parser in createTreeWithFreshParser does not see trees registered on parser_, so
  // this only warns when such trees exist.
  if (!parser_->registeredBehaviorTrees().empty()) {
    std::cout << "WARNING: You executed BehaviorTreeFactory::createTreeFromText or "
                 "createTreeFromFile after registerBehaviorTreeFromFile/Text.\n"
                 "This is NOT, probably, what you want to do.\n"
                 "You should probably use BehaviorTreeFactory::createTree, instead"
              << std::endl;
  }
}

Tree BehaviorTreeFactory::createTreeFromText(const std::string& text, Blackboard::Ptr blackboard) {
  // Capturing text by reference is enough, because the loader runs before
  // createTreeWithFreshParser returns.
  return createTreeWithFreshParser([&](XMLParser& parser) { parser.loadFromText(text); },
                                   blackboard);
}

Tree BehaviorTreeFactory::createTreeFromFile(const std::string& file_path,
                                             Blackboard::Ptr blackboard) {
  return createTreeWithFreshParser([&](XMLParser& parser) { parser.loadFromFile(file_path); },
                                   blackboard);
}

Tree BehaviorTreeFactory::createTreeWithFreshParser(const std::function<void(XMLParser&)>& load,
                                                    const Blackboard::Ptr& blackboard) {
  // The order is: warn, load the XML into a new parser bound to this factory, instantiate, then
  // attach manifests_ as they stand now. Node types registered afterwards therefore do not appear
  // in this tree's manifests.
  warnIfTreesRegistered();
  XMLParser parser(*this);
  load(parser);
  Tree tree = parser.instantiateTree(blackboard);
  tree.manifests = manifests_;
  return tree;
}

void BehaviorTreeFactory::registerBehaviorTreeFromFile(const std::string& filename) {
  // Trees loaded here accumulate in parser_ until clearRegisteredBehaviorTrees, and createTree
  // instantiates them by name.
  parser_->loadFromFile(filename);
}

void BehaviorTreeFactory::registerBehaviorTreeFromText(const std::string& xml_text) {
  parser_->loadFromText(xml_text);
}

std::vector<std::string> BehaviorTreeFactory::registeredBehaviorTrees() const {
  return parser_->registeredBehaviorTrees();
}

void BehaviorTreeFactory::clearRegisteredBehaviorTrees() {
  parser_->clearInternalState();
}

Tree BehaviorTreeFactory::createTree(const std::string& tree_name, Blackboard::Ptr blackboard) {
  // Instantiates tree_name from the trees registered on parser_; the manifests are copied at this
  // call.
  Tree tree = parser_->instantiateTree(blackboard, tree_name);
  tree.manifests = manifests_;
  return tree;
}

void BehaviorTreeFactory::addDescriptionToManifest(const std::string& node_id,
                                                   const std::string& description) {
  // Only an ID that is already registered can get a description; an unknown ID throws
  // std::runtime_error. A later unregisterBuilder drops the description together with the
  // manifest.
  auto manifest = manifests_.find(node_id);
  if (manifest == manifests_.end()) {
    throw std::runtime_error("addDescriptionToManifest: wrong ID");
  }
  manifest->second.description = description;
}

}  // namespace BT
