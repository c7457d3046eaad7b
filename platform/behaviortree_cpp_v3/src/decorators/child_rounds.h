#pragma once

#include "behaviortree_cpp_v3/decorator_node.h"

// The tick loop shared by Repeat and RetryUntilSuccessful, which differ only in the child
// status that runs the child again.
namespace BT::child_rounds {

// Ticks the child again, within this tick, each time it returns `again`, until `rounds` (kept
// across ticks) reaches `limit` (-1: without end). Returns RUNNING while the child runs, the
// other finished status as soon as the child returns it, and `again` once the rounds are used
// up. A finished child is reset; `rounds` starts again from 0 whenever the loop ends.
NodeStatus tickRounds(DecoratorNode& decorator, int& rounds, int limit, NodeStatus again);

}  // namespace BT::child_rounds
