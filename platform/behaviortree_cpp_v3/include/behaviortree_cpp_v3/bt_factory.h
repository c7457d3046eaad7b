#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "behaviortree_cpp_v3/behavior_tree.h"

namespace BT {

// Creates a node from its instance name and configuration.
using NodeBuilder =
    std::function<std::unique_ptr<TreeNode>(const std::string&, const NodeConfiguration&)>;

template <typename T>
using has_default_constructor = typename std::is_constructible<T, const std::string&>;

template <typename T>
using has_params_constructor =
    typename std::is_constructible<T, const std::string&, const NodeConfiguration&>;

// A builder for T. When T has both the (name) and the (name, config)
// constructors, (name) is used for a node whose configuration binds no port.
template <typename T>
inline NodeBuilder CreateBuilder() {
  static_assert(has_default_constructor<T>::value || has_params_constructor<T>::value,
                "A node needs a constructor (name) or (name, NodeConfiguration)");
  return [](const std::string& name, const NodeConfiguration& config) -> std::unique_ptr<TreeNode> {
    if constexpr (has_default_constructor<T>::value && has_params_constructor<T>::value) {
      if (config.input_ports.empty() && config.output_ports.empty()) {
        return std::make_unique<T>(name);
      }
      return std::make_unique<T>(name, config);
    } else if constexpr (has_params_constructor<T>::value) {
      return std::make_unique<T>(name, config);
    } else {
      (void)config;
      return std::make_unique<T>(name);
    }
  };
}

template <typename T>
inline TreeNodeManifest CreateManifest(const std::string& ID,
                                       PortsList portlist = getProvidedPorts<T>()) {
  return {getType<T>(), ID, std::move(portlist), {}};
}

constexpr const char* PLUGIN_SYMBOL = "BT_RegisterNodesFromPlugin";

}  // namespace BT

// The entry point of a plugin is exported only when BT_PLUGIN_EXPORT is
// defined while compiling the plugin.
#ifdef BT_PLUGIN_EXPORT
#define BTCPP_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define BTCPP_EXPORT static
#endif

#define BT_REGISTER_NODES(factory) \
  BTCPP_EXPORT void BT_RegisterNodesFromPlugin(BT::BehaviorTreeFactory& factory)

namespace BT {

// The nodes of one tree (root first, parents before children) and the
// blackboards they use. Destroying the tree halts every node.
class Tree {
 public:
  std::vector<TreeNode::Ptr> nodes;
  std::vector<Blackboard::Ptr> blackboard_stack;
  std::unordered_map<std::string, TreeNodeManifest> manifests;

  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  Tree(Tree&& other) noexcept;
  Tree& operator=(Tree&& other) noexcept;
  ~Tree();

  // Creates the wake-up signal and hands it to every node.
  void initialize();

  // halt() and IDLE for every node, whatever its status.
  void haltTree();

  TreeNode* rootNode() const;

  // One tick of the root; a finished root is set back to IDLE.
  NodeStatus tickRoot();
  NodeStatus tickRootWhileRunning(
      std::chrono::milliseconds sleep_time = std::chrono::milliseconds(10));

  // Sleeps up to `timeout`, less when a node signals a state change.
  void sleep(std::chrono::system_clock::duration timeout);

  Blackboard::Ptr rootBlackboard();

 private:
  void haltTreeOnDestruction() noexcept;

  std::shared_ptr<WakeUpSignal> wake_up_;
};

class Parser;
class XMLParser;

// Registry of node types and maker of trees.
class BehaviorTreeFactory {
 public:
  BehaviorTreeFactory();
  ~BehaviorTreeFactory();
  BehaviorTreeFactory(const BehaviorTreeFactory&) = delete;
  BehaviorTreeFactory& operator=(const BehaviorTreeFactory&) = delete;
  // Not movable: the factory's own parser refers to it.
  BehaviorTreeFactory(BehaviorTreeFactory&& other) = delete;
  BehaviorTreeFactory& operator=(BehaviorTreeFactory&& other) = delete;

  // False when the ID is unknown; a builtin ID is a LogicError.
  bool unregisterBuilder(const std::string& ID);

  void registerBuilder(const TreeNodeManifest& manifest, const NodeBuilder& builder);

  template <typename T>
  void registerBuilder(const std::string& ID, const NodeBuilder& builder) {
    registerBuilder(CreateManifest<T>(ID), builder);
  }

  void registerSimpleAction(const std::string& ID,
                            const SimpleActionNode::TickFunctor& tick_functor,
                            PortsList ports = {});
  void registerSimpleCondition(const std::string& ID,
                               const SimpleConditionNode::TickFunctor& tick_functor,
                               PortsList ports = {});
  void registerSimpleDecorator(const std::string& ID,
                               const SimpleDecoratorNode::TickFunctor& tick_functor,
                               PortsList ports = {});

  // Opens the library (dlopen, RTLD_NOW | RTLD_GLOBAL) and calls its
  // BT_RegisterNodesFromPlugin with this factory.
  void registerFromPlugin(const std::string& file_path);

  // Only available in ROS 1 builds: always a RuntimeError here.
  void registerFromROSPlugins();

  std::unique_ptr<TreeNode> instantiateTreeNode(const std::string& name, const std::string& ID,
                                                const NodeConfiguration& config) const;

  template <typename T>
  void registerNodeType(const std::string& ID) {
    static_assert(std::is_base_of_v<ActionNodeBase, T> || std::is_base_of_v<ControlNode, T> ||
                      std::is_base_of_v<DecoratorNode, T> || std::is_base_of_v<ConditionNode, T>,
                  "[registerNode]: accepts only classed derived from either ActionNodeBase, "
                  "DecoratorNode, ControlNode or ConditionNode");
    static_assert(!std::is_abstract_v<T>,
                  "[registerNode]: Some methods are pure virtual. Did you override the methods "
                  "tick() and halt()?");
    constexpr bool default_constructable = has_default_constructor<T>::value;
    constexpr bool param_constructable = has_params_constructor<T>::value;
    constexpr bool has_static_ports_list = has_static_method_providedPorts<T>::value;
    static_assert(default_constructable || param_constructable,
                  "[registerNode]: the registered class must have at least one of these two "
                  "constructors: (const std::string&, const NodeConfiguration&) or "
                  "(const std::string&).");
    static_assert(!(param_constructable && !has_static_ports_list),
                  "[registerNode]: you MUST implement the static method: PortsList "
                  "providedPorts();");
    static_assert(!(has_static_ports_list && !param_constructable),
                  "[registerNode]: since you have a static method providedPorts(), you MUST "
                  "add a constructor sign signature (const std::string&, const "
                  "NodeConfiguration&)");
    registerBuilder(CreateManifest<T>(ID), CreateBuilder<T>());
  }

  template <typename T>
  void registerNodeType(const std::string& ID, PortsList ports) {
    static_assert(has_params_constructor<T>::value,
                  "[registerNode]: the registered class must have a constructor "
                  "(const std::string&, const NodeConfiguration&)");
    static_assert(!has_static_method_providedPorts<T>::value,
                  "[registerNode]: you provided PortsList twice: remove providedPorts()");
    registerBuilder(CreateManifest<T>(ID, std::move(ports)), CreateBuilder<T>());
  }

  const std::unordered_map<std::string, NodeBuilder>& builders() const;
  const std::unordered_map<std::string, TreeNodeManifest>& manifests() const;
  const std::set<std::string>& builtinNodes() const;

  Tree createTreeFromText(const std::string& text,
                          Blackboard::Ptr blackboard = Blackboard::create());
  Tree createTreeFromFile(const std::string& file_path,
                          Blackboard::Ptr blackboard = Blackboard::create());

  // Trees kept by the factory, created later by name with createTree.
  void registerBehaviorTreeFromFile(const std::string& filename);
  void registerBehaviorTreeFromText(const std::string& xml_text);
  std::vector<std::string> registeredBehaviorTrees() const;
  void clearRegisteredBehaviorTrees();
  Tree createTree(const std::string& tree_name, Blackboard::Ptr blackboard = Blackboard::create());

  void addDescriptionToManifest(const std::string& node_id, const std::string& description);

 private:
  void warnIfTreesRegistered() const;
  Tree createTreeWithFreshParser(const std::function<void(XMLParser&)>& load,
                                 const Blackboard::Ptr& blackboard);

  std::unordered_map<std::string, NodeBuilder> builders_;
  std::unordered_map<std::string, TreeNodeManifest> manifests_;
  std::set<std::string> builtin_IDs_;
  std::shared_ptr<Parser> parser_;
};

}  // namespace BT
