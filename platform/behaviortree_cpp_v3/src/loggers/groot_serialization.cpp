/*
 * Encodes a tree for the Groot monitor in two forms: a flatbuffer describing every node and every
 * registered model, and compact little-endian byte messages of node statuses and status
 * transitions. The tree description and the status snapshot both walk the tree with
 * applyRecursiveVisitor from the root, so nodes appear in the same order in both.
 * composeStatusMessage frames one snapshot and a batch of transitions into a single message.
 */
#include "groot_serialization.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "behaviortree_cpp_v3/flatbuffers/BT_logger_generated.h"

namespace BT::groot {
namespace {

// The schema's enumerations mirror the library's values one to one.
Serialization::NodeStatus toWire(NodeStatus status) {
  return static_cast<Serialization::NodeStatus>(static_cast<int8_t>(status));
}
Serialization::NodeType toWire(NodeType type) {
  return static_cast<Serialization::NodeType>(static_cast<int8_t>(type));
}
Serialization::PortDirection toWire(PortDirection direction) {
  return static_cast<Serialization::PortDirection>(static_cast<int8_t>(direction));
}

// Writes the value's bytes lowest first, one per output step: uint16_t 258 (0x0102) gives 0x02
// then 0x01. The iterator is taken by value, so callers pass either a back_inserter, which always
// appends, or an explicit position.
template <typename Unsigned, typename Out>
void writeLittleEndian(Unsigned value, Out out) {
  for (size_t byte = 0; byte < sizeof(Unsigned); ++byte) {
    *out++ = static_cast<uint8_t>((value >> (8 * byte)) & 0xFFu);
  }
}

// A control node lists every child in order, a decorator lists its one child if it is set, and any
// other node lists nothing.
std::vector<uint16_t> childrenUids(const TreeNode& node) {
  std::vector<uint16_t> uids;
  if (const auto* control = dynamic_cast<const ControlNode*>(&node)) {
    for (const TreeNode* child : control->children()) {
      uids.push_back(child->UID());
    }
  } else if (const auto* decorator = dynamic_cast<const DecoratorNode*>(&node)) {
    if (decorator->child() != nullptr) {
      uids.push_back(decorator->child()->UID());
    }
  }
  return uids;
}

// Inputs first, then outputs: an INOUT port is listed in both.
std::vector<flatbuffers::Offset<Serialization::PortConfig>> buildPortRemaps(
    flatbuffers::FlatBufferBuilder& builder, const NodeConfiguration& config) {
  std::vector<flatbuffers::Offset<Serialization::PortConfig>> remaps;
  for (const PortsRemapping* ports : {&config.input_ports, &config.output_ports}) {
    for (const auto& [port_name, remap] : *ports) {
      remaps.push_back(
          Serialization::CreatePortConfigDirect(builder, port_name.c_str(), remap.c_str()));
    }
  }
  return remaps;
}

// The port remap tables are created first because a flatbuffers table cannot be started while
// another is being built. CreateTreeNodeDirect then writes its vectors and strings before the node
// table.
flatbuffers::Offset<Serialization::TreeNode> buildTreeNode(flatbuffers::FlatBufferBuilder& builder,
                                                           const TreeNode& node) {
  const auto children = childrenUids(node);
  const auto port_remaps = buildPortRemaps(builder, node.config());
  return Serialization::CreateTreeNodeDirect(builder, node.UID(), &children, toWire(node.status()),
                                             node.name().c_str(), node.registrationName().c_str(),
                                             &port_remaps);
}

// Each port model carries its direction, its demangled type name and its description.
flatbuffers::Offset<Serialization::NodeModel> buildNodeModel(
    flatbuffers::FlatBufferBuilder& builder, const TreeNodeManifest& manifest) {
  std::vector<flatbuffers::Offset<Serialization::PortModel>> ports;
  for (const auto& [port_name, info] : manifest.ports) {
    ports.push_back(Serialization::CreatePortModelDirect(
        builder, port_name.c_str(), toWire(info.direction()), demangle(info.type()).c_str(),
        info.description().c_str()));
  }
  return Serialization::CreateNodeModelDirect(builder, manifest.registration_ID.c_str(),
                                              toWire(manifest.type), &ports);
}

}  // namespace

std::vector<uint8_t> serializeTreeDescription(const Tree& tree) {
  // 1024 is only the starting buffer size; the builder grows as needed.
  flatbuffers::FlatBufferBuilder builder(1024);

  std::vector<flatbuffers::Offset<Serialization::TreeNode>> nodes;
  applyRecursiveVisitor(static_cast<const TreeNode*>(tree.rootNode()), [&](const TreeNode* node) {
    nodes.push_back(buildTreeNode(builder, *node));
  });

  std::vector<flatbuffers::Offset<Serialization::NodeModel>> models;
  for (const auto& [registration_id, manifest] : tree.manifests) {
    models.push_back(buildNodeModel(builder, manifest));
  }

  builder.Finish(
      Serialization::CreateBehaviorTreeDirect(builder, tree.rootNode()->UID(), &nodes, &models));
  // The bytes are copied out because the buffer belongs to the builder, which is destroyed on
  // return.
  return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

std::vector<uint8_t> serializeStatusSnapshot(const TreeNode* root) {
  std::vector<uint8_t> snapshot;
  // Each node takes three bytes, its UID and then its status, so a tree of 5 nodes gives 15 bytes.
  applyRecursiveVisitor(root, [&](const TreeNode* node) {
    writeLittleEndian(node->UID(), std::back_inserter(snapshot));
    snapshot.push_back(static_cast<uint8_t>(node->status()));
  });
  return snapshot;
}

SerializedTransition serializeTransition(uint16_t uid, Duration timestamp, NodeStatus prev_status,
                                         NodeStatus status) {
  using std::chrono::duration_cast;
  // Example: a timestamp of 3,250,000 microseconds is written as 3 seconds and 250000
  // microseconds.
  const auto usec = duration_cast<std::chrono::microseconds>(timestamp).count();
  SerializedTransition transition{};
  // The fields sit at byte offsets 0, 4, 8, 10 and 11.
  writeLittleEndian(static_cast<uint32_t>(usec / 1000000), transition.begin());
  writeLittleEndian(static_cast<uint32_t>(usec % 1000000), transition.begin() + 4);
  writeLittleEndian(uid, transition.begin() + 8);
  transition[10] = static_cast<uint8_t>(prev_status);
  transition[11] = static_cast<uint8_t>(status);
  return transition;
}

std::vector<uint8_t> composeStatusMessage(const std::vector<uint8_t>& status_snapshot,
                                          const std::vector<SerializedTransition>& transitions) {
  std::vector<uint8_t> message;
  // The 8 covers the two uint32 headers.
  message.reserve(8 + status_snapshot.size() + transitions.size() * sizeof(SerializedTransition));
  auto out = std::back_inserter(message);
  // Example: a 6-byte snapshot of 2 nodes plus one transition gives 4 + 6 + 4 +
  // sizeof(SerializedTransition) bytes.
  writeLittleEndian(static_cast<uint32_t>(status_snapshot.size()), out);
  message.insert(message.end(), status_snapshot.begin(), status_snapshot.end());
  writeLittleEndian(static_cast<uint32_t>(transitions.size()), out);
  for (const auto& transition : transitions) {
    message.insert(message.end(), transition.begin(), transition.end());
  }
  return message;
}

}  // namespace BT::groot
