/*
 * Implements the server goal state machine. transition maps a state and an event to the next
 * state, using STATUS_UNKNOWN as the marker for a move that does not exist. next_goal_state turns
 * that marker into an RCLError whose message names the state and event. is_terminal tells which
 * states can never change again.
 */
#include <string>

#include "rclcpp/detail/rcl_error.hpp"
#include "rclcpp_action/detail/goal_table.hpp"

namespace rclcpp_action {
namespace detail {
namespace {

// Gives readable names for the error message only; any other value prints as UNKNOWN.
const char* state_name(int8_t state) {
  switch (state) {
    case GoalStatus::STATUS_ACCEPTED:
      return "ACCEPTED";
    case GoalStatus::STATUS_EXECUTING:
      return "EXECUTING";
    case GoalStatus::STATUS_CANCELING:
      return "CANCELING";
    case GoalStatus::STATUS_SUCCEEDED:
      return "SUCCEEDED";
    case GoalStatus::STATUS_CANCELED:
      return "CANCELED";
    case GoalStatus::STATUS_ABORTED:
      return "ABORTED";
    default:
      return "UNKNOWN";
  }
}

const char* event_name(GoalEvent event) {
  switch (event) {
    case GoalEvent::EXECUTE:
      return "EXECUTE";
    case GoalEvent::CANCEL_GOAL:
      return "CANCEL_GOAL";
    case GoalEvent::SUCCEED:
      return "SUCCEED";
    case GoalEvent::ABORT:
      return "ABORT";
    case GoalEvent::CANCELED:
      return "CANCELED";
  }
  // Reached only for a value outside the enum, which falls through the switch.
  return "UNKNOWN";
}

// EXECUTE works only from ACCEPTED, and CANCEL_GOAL only from ACCEPTED or EXECUTING. SUCCEED and
// ABORT need EXECUTING or CANCELING, and CANCELED needs CANCELING. So ACCEPTED with SUCCEED gives
// UNKNOWN, and every event from an ended state gives UNKNOWN.
int8_t transition(int8_t state, GoalEvent event) {
  const bool accepted = state == GoalStatus::STATUS_ACCEPTED;
  const bool executing = state == GoalStatus::STATUS_EXECUTING;
  const bool canceling = state == GoalStatus::STATUS_CANCELING;
  switch (event) {
    case GoalEvent::EXECUTE:
      return accepted ? GoalStatus::STATUS_EXECUTING : GoalStatus::STATUS_UNKNOWN;
    case GoalEvent::CANCEL_GOAL:
      return accepted || executing ? GoalStatus::STATUS_CANCELING : GoalStatus::STATUS_UNKNOWN;
    case GoalEvent::SUCCEED:
      return executing || canceling ? GoalStatus::STATUS_SUCCEEDED : GoalStatus::STATUS_UNKNOWN;
    case GoalEvent::ABORT:
      return executing || canceling ? GoalStatus::STATUS_ABORTED : GoalStatus::STATUS_UNKNOWN;
    case GoalEvent::CANCELED:
      return canceling ? GoalStatus::STATUS_CANCELED : GoalStatus::STATUS_UNKNOWN;
  }
  return GoalStatus::STATUS_UNKNOWN;
}

}  // namespace

int8_t next_goal_state(int8_t state, GoalEvent event) {
  const int8_t next = transition(state, event);
  if (next == GoalStatus::STATUS_UNKNOWN) {
    // The prefix is empty, so the message starts directly with the transition text.
    throw rclcpp::exceptions::RCLError(
        RCLCPP_RCL_ERROR_BASE(std::string("goal_handle attempted invalid transition from state ") +
                              state_name(state) + " with event " + event_name(event)),
        "");
  }
  return next;
}

// STATUS_UNKNOWN is not terminal, so a missing goal does not count as ended.
bool is_terminal(int8_t state) {
  return state == GoalStatus::STATUS_SUCCEEDED || state == GoalStatus::STATUS_CANCELED ||
         state == GoalStatus::STATUS_ABORTED;
}

}  // namespace detail
}  // namespace rclcpp_action
