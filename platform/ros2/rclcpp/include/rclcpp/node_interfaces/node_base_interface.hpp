#ifndef RCLCPP__NODE_INTERFACES__NODE_BASE_INTERFACE_HPP_
#define RCLCPP__NODE_INTERFACES__NODE_BASE_INTERFACE_HPP_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rclcpp/callback_group.hpp"
#include "rclcpp/context.hpp"
#include "rclcpp/macros.hpp"

namespace rclcpp {
namespace node_interfaces {

// The identity of a node (names, context) and its callback groups; what executors work with.
class NodeBaseInterface {
 public:
  RCLCPP_SMART_PTR_ALIASES_ONLY(NodeBaseInterface)

  // Validates the names (throws InvalidNodeNameError / InvalidNamespaceError) and creates the
  // default callback group. Throws RCL errors if the context is not initialised.
  NodeBaseInterface(const std::string& node_name, const std::string& node_namespace,
                    rclcpp::Context::SharedPtr context);
  NodeBaseInterface(const NodeBaseInterface&) = delete;
  NodeBaseInterface& operator=(const NodeBaseInterface&) = delete;
  virtual ~NodeBaseInterface() = default;

  const char* get_name() const { return name_.c_str(); }
  const char* get_namespace() const { return node_namespace_.c_str(); }
  const char* get_fully_qualified_name() const { return fully_qualified_name_.c_str(); }
  rclcpp::Context::SharedPtr get_context() { return context_; }

  rclcpp::CallbackGroup::SharedPtr create_callback_group(
      rclcpp::CallbackGroupType group_type, bool automatically_add_to_executor_with_node = true);
  rclcpp::CallbackGroup::SharedPtr get_default_callback_group() { return default_group_; }
  bool callback_group_in_node(const rclcpp::CallbackGroup::SharedPtr& group);
  void for_each_callback_group(const std::function<void(rclcpp::CallbackGroup::SharedPtr)>& func);

  std::atomic_bool& get_associated_with_executor_atomic() { return associated_with_executor_; }

  // The executor the node was added to wakes through this (see CallbackGroup::set_waker).
  void set_waker(const std::shared_ptr<detail::Waker>& waker);
  std::shared_ptr<detail::Waker> waker() const;

 private:
  std::string name_;
  std::string node_namespace_;
  std::string fully_qualified_name_;
  rclcpp::Context::SharedPtr context_;
  std::atomic_bool associated_with_executor_{false};
  mutable std::mutex mutex_;
  rclcpp::CallbackGroup::SharedPtr default_group_;
  std::vector<rclcpp::CallbackGroup::WeakPtr> groups_;
  std::weak_ptr<detail::Waker> waker_;
};

}  // namespace node_interfaces

namespace detail {

// Puts a new client or server into group (the node's default group when null) so that the
// executor owning the group runs it. kind names the entity in the error for a foreign group.
void add_entity_to_group(const node_interfaces::NodeBaseInterface::SharedPtr& node,
                         rclcpp::CallbackGroup::SharedPtr group,
                         const std::shared_ptr<Entity>& entity, const char* kind);

}  // namespace detail
}  // namespace rclcpp

#endif  // RCLCPP__NODE_INTERFACES__NODE_BASE_INTERFACE_HPP_
