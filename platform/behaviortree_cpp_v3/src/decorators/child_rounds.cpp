/*
 * Runs the tick loop shared by the round-counting decorators.
 */
#include "child_rounds.h"

namespace BT::child_rounds {

// Example: with limit 3, again SUCCESS and a child that succeeds at once, three rounds run in one
// tick, rounds returns to 0 and SUCCESS is returned. A limit of 0 returns again without ticking
// the child.
NodeStatus tickRounds(DecoratorNode& decorator, int& rounds, int limit, NodeStatus again) {
  while (rounds < limit || limit == -1) {
    const NodeStatus child_status = decorator.child()->executeTick();
    if (child_status == NodeStatus::RUNNING) {
      return NodeStatus::RUNNING;
    }
    if (child_status == NodeStatus::IDLE) {
      throw LogicError("A child node must never return IDLE");
    }
    decorator.resetChild();
    if (child_status != again) {
      rounds = 0;
      return child_status;
    }
    ++rounds;
  }
  rounds = 0;
  return again;
}

}  // namespace BT::child_rounds
