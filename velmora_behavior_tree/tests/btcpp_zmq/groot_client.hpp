// A Groot-like client for the monitor tests: free ports, a small tree with ports and a
// decorator, and decoders for both wire formats.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include <zmq.hpp>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "free_port.hpp"

namespace groot_test {

using velmora::testing::freeTcpPorts;
using velmora::testing::HeldTcpPort;

// Ticks SUCCESS; its ports show every kind of remapping in the tree description.
class Say : public BT::SyncActionNode {
 public:
  Say(const std::string& name, const BT::NodeConfiguration& config)
      : BT::SyncActionNode(name, config) {}
  // The untyped "mood" port is described with type info "void", and the INOUT port "count" is
  // listed among both the input and the output remaps of "greet".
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
  // A missing "result" entry throws; any text other than "RUNNING" or "SUCCESS" gives FAILURE, so
  // "IDLE" or "" both fail the node.
  BT::NodeStatus tick() override {
    const auto result = getInput<std::string>("result");
    if (!result) throw BT::RuntimeError("Step: no result");
    if (result.value() == "RUNNING") return BT::NodeStatus::RUNNING;
    return result.value() == "SUCCESS" ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
  }
  // Step keeps no state between ticks, so a halt has nothing to stop.
  void halt() override {}
};

// Say always succeeds, so the root's status follows step through the inverter: "RUNNING" keeps the
// root RUNNING, "FAILURE" makes the inverter and root succeed, and "SUCCESS" makes them fail.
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

// Builds kTreeXml once. tree is declared after factory_ and blackboard_, so it is built after them
// and destroyed before them.
class MonitoredTree {
 public:
  MonitoredTree() {
    factory_.registerNodeType<Say>("Say");
    factory_.registerNodeType<Step>("Step");
    // Set before the tree exists, so that ticking tree directly with tickRoot(), without tick(),
    // still finds an entry and step does not throw.
    blackboard_->set<std::string>("result", "SUCCESS");
    // blackboard_ becomes the tree's root blackboard, so "{result}" in the XML reads the entry
    // that tick() writes.
    tree = factory_.createTreeFromText(kTreeXml, blackboard_);
  }

  // `result`: "RUNNING", "SUCCESS" or "FAILURE" for the next ticks of "step".
  BT::NodeStatus tick(const std::string& result) {
    // The value stays in place for every later tick until the next call replaces it.
    blackboard_->set<std::string>("result", result);
    return tree.tickRoot();
  }

  // Linear search by instance name that returns the first match. The names in kTreeXml are unique,
  // and an unknown name throws std::out_of_range.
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

// One entry of a status message's snapshot: a node and the status it had.
struct NodeState {
  uint16_t uid;
  BT::NodeStatus status;
  bool operator==(const NodeState& other) const {
    return uid == other.uid && status == other.status;
  }
};

// One status change as sent on the wire, with the time split into whole seconds and the
// microseconds within that second.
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
// gtest prints values through these when a comparison fails. The microseconds are not zero-padded,
// so 5 µs after 12 s prints as "12.5".
inline std::ostream& operator<<(std::ostream& out, const Transition& transition) {
  return out << "{" << transition.seconds << "." << transition.microseconds << " uid "
             << transition.uid << ", " << BT::toStr(transition.prev_status) << " -> "
             << BT::toStr(transition.status) << "}";
}

struct StatusMessage {
  std::vector<NodeState> snapshot;
  std::vector<Transition> transitions;
};

// Reads fixed-size little-endian integers from the start of a message. It keeps a pointer into the
// message, so the message must outlive the reader.
class LittleEndianReader {
 public:
  explicit LittleEndianReader(const zmq::message_t& message)
      : data_(message.data<uint8_t>()), size_(message.size()) {}

  template <typename Unsigned>
  Unsigned read() {
    // The check runs before any byte is read, so a short message throws and leaves offset_
    // unchanged.
    if (offset_ + sizeof(Unsigned) > size_) throw std::runtime_error("status message too short");
    Unsigned value = 0;
    for (size_t byte = 0; byte < sizeof(Unsigned); ++byte) {
      // Byte k is shifted left by 8·k; for example, the bytes 0x34 then 0x12 read as uint16_t give
      // 0x1234.
      value = static_cast<Unsigned>(value | (Unsigned{data_[offset_++]} << (8 * byte)));
    }
    return value;
  }
  // One byte cast straight to a status, with no range check.
  BT::NodeStatus readStatus() { return static_cast<BT::NodeStatus>(read<uint8_t>()); }
  bool atEnd() const { return offset_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// Expected layout: a uint32 byte size of the snapshot, 3 bytes per node (uint16 uid, one status
// byte), then a uint32 transition count and 12 bytes per transition (4+4+2+1+1). For example, four
// nodes and two transitions take 4+12+4+24 = 44 bytes.
inline StatusMessage decodeStatusMessage(const zmq::message_t& message) {
  LittleEndianReader reader(message);
  StatusMessage decoded;
  const auto snapshot_size = reader.read<uint32_t>();
  // The size counts bytes, not nodes, so it must split into whole 3-byte entries; for example, 12
  // means four nodes.
  if (snapshot_size % 3 != 0) throw std::runtime_error("snapshot size not a multiple of 3");
  for (uint32_t i = 0; i < snapshot_size / 3; ++i) {
    // The uid is read in its own statement so that it comes before the status byte, as in the
    // message.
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
  // Trailing bytes beyond what the two counts account for are rejected, so both counts are checked
  // as well as read.
  if (!reader.atEnd()) throw std::runtime_error("status message longer than its counts");
  return decoded;
}

// The tree description of the server port, read straight from its flatbuffer (schema table
// BehaviorTree) so that the tests depend on no particular flatbuffers release.
struct DescribedRemap {
  std::string port_name;
  std::string remap;
};
struct DescribedNode {
  uint16_t uid = 0;
  std::vector<uint16_t> children_uid;
  BT::NodeStatus status = BT::NodeStatus::IDLE;
  std::string instance_name;
  std::string registration_name;
  std::vector<DescribedRemap> port_remaps;
};
struct DescribedPort {
  std::string port_name;
  BT::PortDirection direction = BT::PortDirection::INPUT;
  std::string type_info;
  std::string description;
};
struct DescribedModel {
  std::string registration_name;
  BT::NodeType type = BT::NodeType::UNDEFINED;
  std::vector<DescribedPort> ports;
};
// nodes keep the order of the flatbuffer vector, and the tests compare that order with root,
// greet, invert, step.
struct TreeDescription {
  uint16_t root_uid = 0;
  std::vector<DescribedNode> nodes;
  std::vector<DescribedModel> node_models;
};

// Bounds-checked access to the tables, vectors and strings of a flatbuffer (little-endian).
class FlatBufferReader {
 public:
  // Holds a reference to the buffer, which must outlive the reader. Every size_t it returns is a
  // byte position within that buffer.
  explicit FlatBufferReader(const std::vector<uint8_t>& buffer) : buffer_(buffer) {}

  // The buffer starts with a uint32 offset to the root table.
  size_t rootTable() const { return follow(0); }

  template <typename Scalar>
  Scalar scalarField(size_t table, int id) const {
    const size_t at = field(table, id);
    return at == 0 ? Scalar{} : read<Scalar>(at);
  }
  std::string stringField(size_t table, int id, bool required = false) const {
    const size_t at = field(table, id);
    if (at == 0) {
      if (required) throw std::runtime_error("tree description: required string missing");
      return "";
    }
    // A string field holds an offset to a uint32 length followed by the bytes and a terminating
    // zero.
    const size_t string = follow(at);
    const auto length = read<uint32_t>(string);
    // Covers the zero byte too; for example, "calm" needs 4+4+1 = 9 bytes from the string's start.
    // The returned std::string leaves the zero out.
    require(string + 4 + length + 1);  // the terminating zero is part of the format
    return std::string(reinterpret_cast<const char*>(buffer_.data() + string + 4), length);
  }
  // Each element is a uint32 offset counted from its own position, and following it gives the
  // element table's position.
  std::vector<size_t> tableVectorField(size_t table, int id) const {
    std::vector<size_t> tables;
    forEachElement(table, id, 4, [&](size_t element) { tables.push_back(follow(element)); });
    return tables;
  }
  // uint16 elements are stored inline, two bytes each.
  std::vector<uint16_t> uint16VectorField(size_t table, int id) const {
    std::vector<uint16_t> values;
    forEachElement(table, id, 2,
                   [&](size_t element) { values.push_back(read<uint16_t>(element)); });
    return values;
  }

 private:
  // end is one past the last byte needed.
  void require(size_t end) const {
    if (end > buffer_.size()) throw std::runtime_error("tree description: offset out of range");
  }
  template <typename Scalar>
  Scalar read(size_t at) const {
    require(at + sizeof(Scalar));
    std::make_unsigned_t<Scalar> value = 0;
    for (size_t byte = 0; byte < sizeof(Scalar); ++byte) {
      value =
          static_cast<decltype(value)>(value | (decltype(value){buffer_[at + byte]} << (8 * byte)));
    }
    return static_cast<Scalar>(value);
  }
  // An unsigned offset counts from where it is stored.
  size_t follow(size_t at) const { return at + read<uint32_t>(at); }
  // Where field `id` of `table` is stored, or 0 when the table leaves it out.
  size_t field(size_t table, int id) const {
    // A table starts with a signed offset back to its vtable; for example, a table at 40 holding
    // 12 has its vtable at 28, and a negative offset puts the vtable after the table.
    const int64_t vtable = static_cast<int64_t>(table) - read<int32_t>(table);
    if (vtable < 0) throw std::runtime_error("tree description: vtable out of range");
    // A vtable starts with its own size in bytes and the table's size (uint16 each), then holds
    // one uint16 per field, so field id sits at 4 + 2·id; for example, id 3 sits at 10 and needs a
    // vtable of at least 12 bytes.
    const auto vtable_size = read<uint16_t>(static_cast<size_t>(vtable));
    const size_t entry = 4 + 2 * static_cast<size_t>(id);
    // A field beyond the end of the vtable is absent.
    if (entry + 2 > vtable_size) return 0;
    const auto offset = read<uint16_t>(static_cast<size_t>(vtable) + entry);
    // An offset of 0 marks an absent field, and any other offset counts from the table's start. A
    // present field therefore never yields position 0, which makes 0 usable as the "absent"
    // result.
    return offset == 0 ? 0 : table + offset;
  }
  template <typename Visit>
  void forEachElement(size_t table, int id, size_t element_size, Visit visit) const {
    const size_t at = field(table, id);
    if (at == 0) return;
    const size_t vector = follow(at);
    const auto count = read<uint32_t>(vector);
    require(vector + 4 + count * element_size);
    for (size_t i = 0; i < count; ++i)
      visit(vector + 4 + i * element_size);
  }

  const std::vector<uint8_t>& buffer_;
};

// Field ids are fixed here: root 0 to 2 (root uid, nodes, models), node 0 to 5, remap 0 to 1,
// model 0 to 2, port 0 to 3. Only the node's instance and registration names and the model's
// registration name are required; absent vectors decode as empty.
inline TreeDescription decodeTreeDescription(const std::vector<uint8_t>& buffer) {
  const FlatBufferReader reader(buffer);
  const size_t root = reader.rootTable();
  TreeDescription description;
  description.root_uid = reader.scalarField<uint16_t>(root, 0);
  for (const size_t table : reader.tableVectorField(root, 1)) {
    DescribedNode node;
    node.uid = reader.scalarField<uint16_t>(table, 0);
    node.children_uid = reader.uint16VectorField(table, 1);
    // The status is stored as a signed byte and cast without a range check.
    node.status = static_cast<BT::NodeStatus>(reader.scalarField<int8_t>(table, 2));
    node.instance_name = reader.stringField(table, 3, true);
    node.registration_name = reader.stringField(table, 4, true);
    for (const size_t remap : reader.tableVectorField(table, 5)) {
      node.port_remaps.push_back({reader.stringField(remap, 0), reader.stringField(remap, 1)});
    }
    description.nodes.push_back(std::move(node));
  }
  for (const size_t table : reader.tableVectorField(root, 2)) {
    DescribedModel model;
    model.registration_name = reader.stringField(table, 0, true);
    model.type = static_cast<BT::NodeType>(reader.scalarField<int8_t>(table, 1));
    for (const size_t port : reader.tableVectorField(table, 2)) {
      model.ports.push_back({reader.stringField(port, 0),
                             static_cast<BT::PortDirection>(reader.scalarField<int8_t>(port, 1)),
                             reader.stringField(port, 2), reader.stringField(port, 3)});
    }
    description.node_models.push_back(std::move(model));
  }
  return description;
}

inline std::string loopback(unsigned port) {
  return "tcp://127.0.0.1:" + std::to_string(port);
}

// Generous: the machine running the tests may be loaded (and sanitised).
constexpr std::chrono::milliseconds kReplyTimeout{10000};

// Returns std::nullopt when nothing arrives within timeout. The timeout is set on the socket
// itself, so it also applies to any later receive on that socket.
inline std::optional<zmq::message_t> receive(zmq::socket_t& socket,
                                             std::chrono::milliseconds timeout) {
  socket.set(zmq::sockopt::rcvtimeo, static_cast<int>(timeout.count()));
  zmq::message_t message;
  if (!socket.recv(message, zmq::recv_flags::none)) return std::nullopt;
  return message;
}

}  // namespace groot_test
