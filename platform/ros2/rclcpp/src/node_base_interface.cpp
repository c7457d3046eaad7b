/*
 * Holds a node's validated name, namespace and context, plus weak references to its callback
 * groups and to the Waker of the executor it belongs to. A default mutually exclusive group is
 * created at construction and registered like any other. add_entity_to_group binds an entity to a
 * group of this node, or to the default group, and records the node so that wakeups can fall back
 * to the node's Waker. require_valid_context gives the error thrown for a missing, uninitialized
 * or shut-down context.
 */
#include "rclcpp/node_interfaces/node_base_interface.hpp"

#include <algorithm>

#include "rclcpp/detail/names.hpp"
#include "rclcpp/detail/rcl_error.hpp"

namespace rclcpp {
namespace node_interfaces {
NodeBaseInterface::NodeBaseInterface(const std::string& node_name,
                                     const std::string& node_namespace,
                                     rclcpp::Context::SharedPtr context)
    : name_(node_name), context_(detail::require_valid_context(std::move(context))) {
  detail::validate_node_name(node_name);
  node_namespace_ = detail::normalize_namespace(node_namespace);
  fully_qualified_name_ = node_namespace_ == "/" ? "/" + name_ : node_namespace_ + "/" + name_;
  default_group_ = create_callback_group(CallbackGroupType::MutuallyExclusive, true);
}

rclcpp::CallbackGroup::SharedPtr NodeBaseInterface::create_callback_group(
    rclcpp::CallbackGroupType group_type, bool automatically_add_to_executor_with_node) {
  auto group = std::make_shared<CallbackGroup>(group_type, automatically_add_to_executor_with_node);
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a weak reference is kept. The caller's pointer, or default_group_ for the default group,
  // keeps the group alive.
  groups_.push_back(group);
  return group;
}

bool NodeBaseInterface::callback_group_in_node(const rclcpp::CallbackGroup::SharedPtr& group) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(groups_.begin(), groups_.end(),
                     [&](const auto& weak) { return weak.lock() == group; });
}

void NodeBaseInterface::for_each_callback_group(
    const std::function<void(rclcpp::CallbackGroup::SharedPtr)>& func) {
  std::vector<rclcpp::CallbackGroup::SharedPtr> live;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Expired groups are pruned here and nowhere else in this code.
    groups_.erase(std::remove_if(groups_.begin(), groups_.end(),
                                 [](const auto& weak) { return weak.expired(); }),
                  groups_.end());
    for (const auto& weak : groups_) {
      if (auto group = weak.lock()) {
        live.push_back(std::move(group));
      }
    }
  }
  // func runs after mutex_ is released, so it may call back into this node, for example
  // create_callback_group, without deadlocking on the non-recursive mutex.
  for (const auto& group : live) {
    func(group);
  }
}

void NodeBaseInterface::set_waker(const std::shared_ptr<detail::Waker>& waker) {
  std::lock_guard<std::mutex> lock(mutex_);
  waker_ = waker;
}

std::shared_ptr<detail::Waker> NodeBaseInterface::waker() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waker_.lock();
}

}  // namespace node_interfaces

namespace detail {

void add_entity_to_group(const node_interfaces::NodeBaseInterface::SharedPtr& node,
                         rclcpp::CallbackGroup::SharedPtr group,
                         const std::shared_ptr<Entity>& entity, const char* kind) {
  if (!group) {
    group = node->get_default_callback_group();
  } else if (!node->callback_group_in_node(group)) {
    throw std::runtime_error(std::string("Cannot create ") + kind + ", group not in node.");
  }
  // Attached before the group receives the entity, so the entity already knows whom to wake when
  // the group first sees it.
  entity->attach(group, node);
  group->add_entity(entity);
}

rclcpp::Context::SharedPtr require_valid_context(rclcpp::Context::SharedPtr context) {
  const char* const prefix = "failed to create guard condition: ";
  // A null context or one never initialized raises RCLInvalidArgument, and an initialized context
  // that is no longer valid raises RCLError.
  if (!context || !context->was_ever_initialized()) {
    throw exceptions::RCLInvalidArgument(RCLCPP_RCL_ERROR_BASE("context argument is null"), prefix);
  }
  if (!context->is_valid()) {
    throw exceptions::RCLError(
        RCLCPP_RCL_ERROR_BASE("the given context is not valid, either rcl_init() was not called "
                              "or rcl_shutdown() was called."),
        prefix);
  }
  return context;
}

}  // namespace detail
}  // namespace rclcpp
