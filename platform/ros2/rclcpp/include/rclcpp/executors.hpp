#ifndef RCLCPP__EXECUTORS_HPP_
#define RCLCPP__EXECUTORS_HPP_

#include <chrono>
#include <memory>

#include "rclcpp/executor.hpp"
#include "rclcpp/executors/single_threaded_executor.hpp"
#include "rclcpp/node.hpp"

namespace rclcpp {
namespace executors {

// Adds the node to the executor for the call (throws if another executor has it), spins until
// the future completes or the timeout passes, then removes the node again.
template <typename FutureT, typename TimeRepT = int64_t, typename TimeT = std::milli>
rclcpp::FutureReturnCode spin_node_until_future_complete(
    rclcpp::Executor& executor, rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node_ptr,
    const FutureT& future,
    std::chrono::duration<TimeRepT, TimeT> timeout = std::chrono::duration<TimeRepT, TimeT>(-1)) {
  executor.add_node(node_ptr);
  struct RemoveOnExit {
    rclcpp::Executor& executor;
    rclcpp::node_interfaces::NodeBaseInterface::SharedPtr node;
    ~RemoveOnExit() { executor.remove_node(node); }
  } remove_on_exit{executor, node_ptr};
  return executor.spin_until_future_complete(future, timeout);
}

template <typename NodeT = rclcpp::Node, typename FutureT, typename TimeRepT = int64_t,
          typename TimeT = std::milli>
rclcpp::FutureReturnCode spin_node_until_future_complete(
    rclcpp::Executor& executor, std::shared_ptr<NodeT> node_ptr, const FutureT& future,
    std::chrono::duration<TimeRepT, TimeT> timeout = std::chrono::duration<TimeRepT, TimeT>(-1)) {
  return spin_node_until_future_complete(executor, node_ptr->get_node_base_interface(), future,
                                         timeout);
}

}  // namespace executors

using executors::spin_node_until_future_complete;

}  // namespace rclcpp

#endif  // RCLCPP__EXECUTORS_HPP_
