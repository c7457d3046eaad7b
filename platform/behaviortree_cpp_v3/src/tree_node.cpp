/*
 * Base behaviour of every tree node: a process-wide UID, a status guarded by a mutex whose changes
 * wake waiters and notify subscribers, optional hooks around tick(), and port configuration.
 * resolvePorts turns each port's raw XML value into a binding, either a blackboard key or a
 * literal. It runs again whenever the remapping changes. The static helpers decide which values
 * name blackboard entries.
 */
#include "behaviortree_cpp_v3/tree_node.h"

namespace BT {
namespace {

// The counter is shared by all trees in the process, so a second tree's UIDs continue after the
// first tree's.
uint16_t nextUID() {
  // Wraps after 65535 nodes, like the monitor protocol's 16-bit ids.
  static std::atomic<uint16_t> counter{1};
  return counter.fetch_add(1);
}

}  // namespace

TreeNode::TreeNode(std::string name, NodeConfiguration config)
    : name_(std::move(name)), uid_(nextUID()), config_(std::move(config)) {
  resolvePorts();
}

// Examples: an input "{goal}" binds to the key goal, "=" binds to the port's own name, and "3.5"
// stays the literal 3.5.
void TreeNode::resolvePorts() {
  input_bindings_.clear();
  output_bindings_.clear();
  for (const auto& [port_name, remapping] : config_.input_ports) {
    auto key = getRemappedKey(port_name, remapping);
    input_bindings_[port_name] =
        key ? ResolvedPort{true, static_cast<std::string>(*key)} : ResolvedPort{false, remapping};
  }
  // An output given as a literal names the entry it writes.
  for (const auto& [port_name, remapping] : config_.output_ports) {
    auto key = getRemappedKey(port_name, remapping);
    output_bindings_[port_name] =
        ResolvedPort{true, key ? static_cast<std::string>(*key) : remapping};
  }
}

// A pre-tick hook that returns a status replaces tick() entirely. The post-tick hook sees the
// status from before the tick and may replace the result, and whatever result remains is stored.
NodeStatus TreeNode::executeTick() {
  const NodeStatus previous = status();
  NodeStatus result = previous;
  if (pre_tick_override_) {
    const Optional<NodeStatus> overridden = pre_tick_override_(*this, previous);
    result = overridden ? *overridden : tick();
  } else {
    result = tick();
  }
  if (post_tick_override_) {
    if (auto replaced = post_tick_override_(*this, previous, result)) {
      result = *replaced;
    }
  }
  setStatus(result);
  return result;
}

void TreeNode::setStatus(NodeStatus new_status) {
  NodeStatus previous;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    previous = status_;
    status_ = new_status;
  }
  // Notification happens outside the lock, so waiters and callbacks may call status() without
  // deadlocking on state_mutex_. Setting an unchanged status notifies no one.
  if (previous != new_status) {
    state_condition_variable_.notify_all();
    state_change_signal_.notify(std::chrono::high_resolution_clock::now(), *this, previous,
                                new_status);
  }
}

void TreeNode::resetStatus() {
  setStatus(NodeStatus::IDLE);
}

NodeStatus TreeNode::status() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return status_;
}

bool TreeNode::isHalted() const {
  return status() == NodeStatus::IDLE;
}

// Blocks until some call to setStatus moves the node off IDLE.
NodeStatus TreeNode::waitValidStatus() {
  std::unique_lock<std::mutex> lock(state_mutex_);
  state_condition_variable_.wait(lock, [this] { return status_ != NodeStatus::IDLE; });
  return status_;
}

const std::string& TreeNode::name() const {
  return name_;
}

TreeNode::StatusChangeSubscriber TreeNode::subscribeToStatusChange(StatusChangeCallback callback) {
  return state_change_signal_.subscribe(std::move(callback));
}

void TreeNode::setPreTickOverrideFunction(PreTickOverrideCallback callback) {
  pre_tick_override_ = std::move(callback);
}

void TreeNode::setPostTickOverrideFunction(PostTickOverrideCallback callback) {
  post_tick_override_ = std::move(callback);
}

uint16_t TreeNode::UID() const {
  return uid_;
}

const std::string& TreeNode::registrationName() const {
  return registration_ID_;
}

const NodeConfiguration& TreeNode::config() const {
  return config_;
}

void TreeNode::setRegistrationID(StringView ID) {
  registration_ID_ = static_cast<std::string>(ID);
}

void TreeNode::setWakeUpInstance(std::shared_ptr<WakeUpSignal> instance) {
  wake_up_ = instance;
}

// Does nothing when no wake-up signal was set or when the tree that owned it is gone.
void TreeNode::emitStateChanged() {
  if (auto wake_up = wake_up_.lock()) {
    wake_up->emitSignal();
  }
}

// Only ports already present are updated, in both maps when a port is in both; unknown names are
// ignored.
void TreeNode::modifyPortsRemapping(const PortsRemapping& new_remapping) {
  for (const auto& [port_name, remapping] : new_remapping) {
    if (auto input = config_.input_ports.find(port_name); input != config_.input_ports.end()) {
      input->second = remapping;
    }
    if (auto output = config_.output_ports.find(port_name); output != config_.output_ports.end()) {
      output->second = remapping;
    }
  }
  resolvePorts();
}

// An input port wins over an output port of the same name.
StringView TreeNode::getRawPortValue(const std::string& key) const {
  auto port = config_.input_ports.find(key);
  if (port == config_.input_ports.end()) {
    port = config_.output_ports.find(key);
    if (port == config_.output_ports.end()) {
      throw std::logic_error(StrCat(
          "getInput() failed because NodeConfiguration::input_ports or output_ports does not "
          "contain the key: [",
          key, "]"));
    }
  }
  return port->second;
}

// Examples: "{a}" and "${a}" are pointers, "{}" and "${}" are too short, and "{a" lacks the
// closing brace.
bool TreeNode::isBlackboardPointer(StringView text) {
  const size_t size = text.size();
  if (size < 3 || text.back() != '}') {
    return false;
  }
  return text[0] == '{' || (size >= 4 && text[0] == '$' && text[1] == '{');
}

// "{goal}" and "${goal}" both give goal; anything else gives an empty view.
StringView TreeNode::stripBlackboardPointer(StringView text) {
  if (!isBlackboardPointer(text)) {
    return {};
  }
  const size_t opening = text[0] == '{' ? 1 : 2;
  return text.substr(opening, text.size() - opening - 1);
}

// "=" means the entry named like the port. A value that is not a pointer gives an error, which
// callers treat as a literal.
Optional<StringView> TreeNode::getRemappedKey(StringView port_name, StringView remapping_value) {
  if (remapping_value == "=") {
    return port_name;
  }
  if (isBlackboardPointer(remapping_value)) {
    return stripBlackboardPointer(remapping_value);
  }
  return nonstd::make_unexpected(std::string("Not a blackboard pointer"));
}

}  // namespace BT
