#pragma once

#include <cstdint>
#include <vector>

#include "behaviortree_cpp_v3/loggers/abstract_logger.h"

// Encodings of the Groot monitor's wire format (all integers little-endian).
namespace BT::groot {

// The tree description answered on the server port: a `Serialization::BehaviorTree` flatbuffer
// with every node in visitor order and the model of every registered node type.
std::vector<uint8_t> serializeTreeDescription(const Tree& tree);

// Per node in visitor order: uint16 UID, int8 status.
std::vector<uint8_t> serializeStatusSnapshot(const TreeNode* root);

// uint32 seconds, uint32 microseconds, uint16 UID, int8 previous status, int8 new status.
SerializedTransition serializeTransition(uint16_t uid, Duration timestamp, NodeStatus prev_status,
                                         NodeStatus status);

// uint32 snapshot size, the snapshot, uint32 transition count, the transitions.
std::vector<uint8_t> composeStatusMessage(const std::vector<uint8_t>& status_snapshot,
                                          const std::vector<SerializedTransition>& transitions);

}  // namespace BT::groot
