// A Groot-like client for the monitor tests: free loopback ports, a small tree with ports and a
// decorator, and decoders for both wire formats.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>
#include <zmq.hpp>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace groot_test {

// A TCP port held open by this process (bound on every interface, like the monitor binds).
class HeldPort {
 public:
  HeldPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (fd_ < 0 || ::bind(fd_, generic, length) != 0 || ::getsockname(fd_, generic, &length) != 0) {
      throw std::runtime_error("cannot reserve a TCP port");
    }
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { release(); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  unsigned port() const { return port_; }
  // A listening socket makes any later bind of the port fail.
  void listen() {
    if (::listen(fd_, 1) != 0) throw std::runtime_error("cannot listen on a TCP port");
  }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  unsigned port_ = 0;
};

// Ports that were free a moment ago; all are reserved together so that they differ.
inline std::vector<unsigned> freeTcpPorts(size_t count) {
  std::vector<HeldPort> held(count);
  std::vector<unsigned> ports;
  for (const auto& port : held)
    ports.push_back(port.port());
  return ports;
}

// Ticks SUCCESS; its ports show every kind of remapping in the tree description.
class Say : public BT::SyncActionNode {
 public:
  Say(const std::string& name, const BT::NodeConfiguration& config)
      : BT::SyncActionNode(name, config) {}
  static BT::PortsList providedPorts() {
    return {BT::InputPort<std::string>("message", "text to say"),
            BT::OutputPort<int>("reply", "length of the text"),
            BT::BidirectionalPort<int>("count", "times said"),
            BT::InputPort("mood", "how to say it")};
  }
  BT::NodeStatus tick() override { return BT::NodeStatus::SUCCESS; }
};

// Returns the status named by the blackboard entry its `result` port is bound to.
class Step : public BT::ActionNodeBase {
 public:
  Step(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ActionNodeBase(name, config) {}
  static BT::PortsList providedPorts() { return {BT::InputPort<std::string>("result")}; }
  BT::NodeStatus tick() override {
    const auto result = getInput<std::string>("result");
    if (!result) throw BT::RuntimeError("Step: no result");
    if (result.value() == "RUNNING") return BT::NodeStatus::RUNNING;
    return result.value() == "SUCCESS" ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
  }
  void halt() override {}
};

constexpr const char* kTreeXml = R"(
<root main_tree_to_execute="MainTree">
  <BehaviorTree ID="MainTree">
    <Sequence name="root">
      <Say name="greet" message="hello" reply="{answer}" count="{count}" mood="calm"/>
      <Inverter name="invert">
        <Step name="step" result="{result}"/>
      </Inverter>
    </Sequence>
  </BehaviorTree>
</root>)";

class MonitoredTree {
 public:
  MonitoredTree() {
    factory_.registerNodeType<Say>("Say");
    factory_.registerNodeType<Step>("Step");
    blackboard_->set<std::string>("result", "SUCCESS");
    tree = factory_.createTreeFromText(kTreeXml, blackboard_);
  }

  // `result`: "RUNNING", "SUCCESS" or "FAILURE" for the next ticks of "step".
  BT::NodeStatus tick(const std::string& result) {
    blackboard_->set<std::string>("result", result);
    return tree.tickRoot();
  }

  const BT::TreeNode& node(const std::string& name) const {
    for (const auto& node : tree.nodes) {
      if (node->name() == name) return *node;
    }
    throw std::out_of_range("no node named " + name);
  }
  uint16_t uid(const std::string& name) const { return node(name).UID(); }

 private:
  BT::BehaviorTreeFactory factory_;
  BT::Blackboard::Ptr blackboard_ = BT::Blackboard::create();

 public:
  BT::Tree tree;
};

struct NodeState {
  uint16_t uid;
  BT::NodeStatus status;
  bool operator==(const NodeState& other) const {
    return uid == other.uid && status == other.status;
  }
};

struct Transition {
  uint32_t seconds;
  uint32_t microseconds;
  uint16_t uid;
  BT::NodeStatus prev_status;
  BT::NodeStatus status;
  bool operator==(const Transition& other) const {
    return seconds == other.seconds && microseconds == other.microseconds && uid == other.uid &&
           prev_status == other.prev_status && status == other.status;
  }
};

inline std::ostream& operator<<(std::ostream& out, const NodeState& state) {
  return out << "{uid " << state.uid << ", " << BT::toStr(state.status) << "}";
}
inline std::ostream& operator<<(std::ostream& out, const Transition& transition) {
  return out << "{" << transition.seconds << "." << transition.microseconds << " uid "
             << transition.uid << ", " << BT::toStr(transition.prev_status) << " -> "
             << BT::toStr(transition.status) << "}";
}

struct StatusMessage {
  std::vector<NodeState> snapshot;
  std::vector<Transition> transitions;
};

class LittleEndianReader {
 public:
  explicit LittleEndianReader(const zmq::message_t& message)
      : data_(message.data<uint8_t>()), size_(message.size()) {}

  template <typename Unsigned>
  Unsigned read() {
    if (offset_ + sizeof(Unsigned) > size_) throw std::runtime_error("status message too short");
    Unsigned value = 0;
    for (size_t byte = 0; byte < sizeof(Unsigned); ++byte) {
      value = static_cast<Unsigned>(value | (Unsigned{data_[offset_++]} << (8 * byte)));
    }
    return value;
  }
  BT::NodeStatus readStatus() { return static_cast<BT::NodeStatus>(read<uint8_t>()); }
  bool atEnd() const { return offset_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

inline StatusMessage decodeStatusMessage(const zmq::message_t& message) {
  LittleEndianReader reader(message);
  StatusMessage decoded;
  const auto snapshot_size = reader.read<uint32_t>();
  if (snapshot_size % 3 != 0) throw std::runtime_error("snapshot size not a multiple of 3");
  for (uint32_t i = 0; i < snapshot_size / 3; ++i) {
    const auto uid = reader.read<uint16_t>();
    decoded.snapshot.push_back({uid, reader.readStatus()});
  }
  const auto transition_count = reader.read<uint32_t>();
  for (uint32_t i = 0; i < transition_count; ++i) {
    Transition transition{};
    transition.seconds = reader.read<uint32_t>();
    transition.microseconds = reader.read<uint32_t>();
    transition.uid = reader.read<uint16_t>();
    transition.prev_status = reader.readStatus();
    transition.status = reader.readStatus();
    decoded.transitions.push_back(transition);
  }
  if (!reader.atEnd()) throw std::runtime_error("status message longer than its counts");
  return decoded;
}

inline std::string loopback(unsigned port) {
  return "tcp://127.0.0.1:" + std::to_string(port);
}

// Generous: the machine running the tests may be loaded (and sanitised).
constexpr std::chrono::milliseconds kReplyTimeout{10000};

inline std::optional<zmq::message_t> receive(zmq::socket_t& socket,
                                             std::chrono::milliseconds timeout) {
  socket.set(zmq::sockopt::rcvtimeo, static_cast<int>(timeout.count()));
  zmq::message_t message;
  if (!socket.recv(message, zmq::recv_flags::none)) return std::nullopt;
  return message;
}

}  // namespace groot_test
