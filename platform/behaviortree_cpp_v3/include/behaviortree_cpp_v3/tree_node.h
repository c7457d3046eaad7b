#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "behaviortree_cpp_v3/basic_types.h"
#include "behaviortree_cpp_v3/blackboard.h"
#include "behaviortree_cpp_v3/exceptions.h"
#include "behaviortree_cpp_v3/utils/signal.h"
#include "behaviortree_cpp_v3/utils/strcat.hpp"
#include "behaviortree_cpp_v3/utils/wakeup_signal.hpp"

namespace BT {

// What the factory knows about a registered node type.
struct TreeNodeManifest {
  NodeType type;
  std::string registration_ID;
  PortsList ports;
  std::string description;
};

// Port name -> the text the tree gives it: a literal, "{key}" (or "${key}")
// for a blackboard entry, or "=" for the entry named like the port.
using PortsRemapping = std::unordered_map<std::string, std::string>;

struct NodeConfiguration {
  NodeConfiguration() {}

  Blackboard::Ptr blackboard;
  PortsRemapping input_ports;
  PortsRemapping output_ports;
};

// Base of every node. Ports are resolved once, when the node is built, so
// reading or writing a port while ticking parses nothing.
class TreeNode {
 public:
  using Ptr = std::shared_ptr<TreeNode>;

  TreeNode(std::string name, NodeConfiguration config);
  virtual ~TreeNode() = default;
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  // Ticks the node (or lets a pre-tick override decide) and records the result.
  virtual BT::NodeStatus executeTick();

  // Stops asynchronous work; the node's parent sets it IDLE afterwards.
  virtual void halt() = 0;

  bool isHalted() const;
  NodeStatus status() const;
  const std::string& name() const;
  // Blocks until the status is something other than IDLE.
  BT::NodeStatus waitValidStatus();
  virtual BT::NodeType type() const = 0;

  using StatusChangeSignal = Signal<TimePoint, const TreeNode&, NodeStatus, NodeStatus>;
  using StatusChangeSubscriber = StatusChangeSignal::Subscriber;
  using StatusChangeCallback = StatusChangeSignal::CallableFunction;

  // Called synchronously on every status change (time, node, previous, new)
  // while the returned handle lives.
  StatusChangeSubscriber subscribeToStatusChange(StatusChangeCallback callback);

  // A status returned by the pre-tick callback replaces the tick; one
  // returned by the post-tick callback replaces the tick's result.
  using PreTickOverrideCallback = std::function<Optional<NodeStatus>(TreeNode&, NodeStatus)>;
  using PostTickOverrideCallback =
      std::function<Optional<NodeStatus>(TreeNode&, NodeStatus, NodeStatus)>;
  void setPreTickOverrideFunction(PreTickOverrideCallback callback);
  void setPostTickOverrideFunction(PostTickOverrideCallback callback);

  // Process-wide counter value taken at construction.
  uint16_t UID() const;
  // The ID the factory created the node from (empty inside the constructor).
  const std::string& registrationName() const;
  const NodeConfiguration& config() const;

  // Reads an input port; never throws. On failure `destination` is untouched
  // and the result holds the reason.
  template <typename T>
  Result getInput(const std::string& key, T& destination) const;

  template <typename T>
  Optional<T> getInput(const std::string& key) const {
    T value{};
    Result result = getInput(key, value);
    if (!result) {
      return nonstd::make_unexpected(result.error());
    }
    return value;
  }

  // Writes an output port. A port the tree does not bind gives an error and
  // writes nothing; errors of the blackboard itself are thrown.
  template <typename T>
  Result setOutput(const std::string& key, const T& value);

  // The text the tree gives the port (input first, then output).
  StringView getRawPortValue(const std::string& key) const;

  static bool isBlackboardPointer(StringView text);
  static StringView stripBlackboardPointer(StringView text);
  static Optional<StringView> getRemappedKey(StringView port_name, StringView remapping_value);

  // Wakes the tree's sleep early; safe from any thread.
  void emitStateChanged();

 protected:
  virtual BT::NodeStatus tick() = 0;

  friend class BehaviorTreeFactory;
  friend class DecoratorNode;
  friend class ControlNode;
  friend class Tree;

  void setRegistrationID(StringView ID);
  void setWakeUpInstance(std::shared_ptr<WakeUpSignal> instance);
  void modifyPortsRemapping(const PortsRemapping& new_remapping);
  void setStatus(NodeStatus new_status);
  void resetStatus();

 private:
  // A port as resolved when the node is built: either the blackboard key it
  // is bound to, or its literal text.
  struct ResolvedPort {
    bool on_blackboard;
    std::string text;
  };
  using ResolvedPorts = std::unordered_map<std::string, ResolvedPort>;

  void resolvePorts();

  template <typename T>
  static T parseLiteral(const std::string& text);

  template <typename T>
  Result readBlackboard(const std::string& key, const std::string& entry_key, T& destination) const;

  const std::string name_;
  NodeStatus status_ = NodeStatus::IDLE;
  mutable std::mutex state_mutex_;
  std::condition_variable state_condition_variable_;
  StatusChangeSignal state_change_signal_;
  const uint16_t uid_;
  NodeConfiguration config_;
  ResolvedPorts input_bindings_;
  ResolvedPorts output_bindings_;
  std::string registration_ID_;
  PreTickOverrideCallback pre_tick_override_;
  PostTickOverrideCallback post_tick_override_;
  std::weak_ptr<WakeUpSignal> wake_up_;
};

template <typename T>
T TreeNode::parseLiteral(const std::string& text) {
  if constexpr (std::is_same_v<T, std::string>) {
    return text;
  } else {
    return convertFromString<T>(text);
  }
}

template <typename T>
Result TreeNode::readBlackboard(const std::string& key, const std::string& entry_key,
                                T& destination) const {
  if (!config_.blackboard) {
    return nonstd::make_unexpected(
        std::string("getInput() trying to access a Blackboard(BB) entry, but BB is invalid"));
  }
  return config_.blackboard->readEntry(entry_key, [&](const Blackboard::Entry* entry) -> Result {
    if (entry == nullptr) {
      return nonstd::make_unexpected(
          StrCat("getInput() failed because it was unable to find the port [", key,
                 "] remapped to BB [", entry_key, "]"));
    }
    const Any& value = entry->value;
    if (value.empty()) {
      return nonstd::make_unexpected(
          StrCat("getInput() failed because the port [", key, "] remapped to BB [", entry_key,
                 "] was found,but its content was not initialized correctly"));
    }
    if constexpr (!std::is_same_v<T, std::string>) {
      // Text is parsed by the type's own conversion, as a literal would be.
      if (value.type() == typeid(std::string)) {
        destination = convertFromString<T>(value.cast<std::string>());
        return {};
      }
    }
    destination = value.cast<T>();
    return {};
  });
}

template <typename T>
Result TreeNode::getInput(const std::string& key, T& destination) const {
  try {
    auto port = input_bindings_.find(key);
    if (port == input_bindings_.end()) {
      return nonstd::make_unexpected(StrCat(
          "getInput() failed because NodeConfiguration::input_ports does not contain the key: [",
          key, "]"));
    }
    if (!port->second.on_blackboard) {
      destination = parseLiteral<T>(port->second.text);
      return {};
    }
    return readBlackboard(key, port->second.text, destination);
  } catch (const std::exception& error) {
    return nonstd::make_unexpected(std::string(error.what()));
  }
}

template <typename T>
Result TreeNode::setOutput(const std::string& key, const T& value) {
  if (!config_.blackboard) {
    return nonstd::make_unexpected(std::string(
        "setOutput() failed: trying to access a Blackboard(BB) entry, but BB is invalid"));
  }
  auto port = output_bindings_.find(key);
  if (port == output_bindings_.end()) {
    return nonstd::make_unexpected(
        StrCat("setOutput() failed: NodeConfiguration::output_ports does not contain the key: [",
               key, "]"));
  }
  config_.blackboard->set(port->second.text, value);
  return {};
}

// Fills the remapping of every port of T with "=" (the entry named like the port).
template <typename T>
inline void assignDefaultRemapping(NodeConfiguration& config) {
  for (const auto& [port_name, info] : getProvidedPorts<T>()) {
    const PortDirection direction = info.direction();
    if (direction != PortDirection::OUTPUT) {
      config.input_ports[port_name] = "=";
    }
    if (direction != PortDirection::INPUT) {
      config.output_ports[port_name] = "=";
    }
  }
}

}  // namespace BT
