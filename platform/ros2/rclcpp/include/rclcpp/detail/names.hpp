// Validation of node names and namespaces, and expansion plus validation of service names,
// following the rules (and the exact messages) of the layer below rclcpp.
#ifndef RCLCPP__DETAIL__NAMES_HPP_
#define RCLCPP__DETAIL__NAMES_HPP_

#include <string>

namespace rclcpp {
namespace detail {

// Throws InvalidNodeNameError.
void validate_node_name(const std::string& name);
// Returns the namespace with a leading '/' ("" becomes "/"); throws InvalidNamespaceError.
std::string normalize_namespace(const std::string& namespace_);
// Returns the fully qualified service name; throws InvalidServiceNameError.
std::string expand_service_name(const std::string& name, const std::string& node_name,
                                const std::string& node_namespace);
// Message of the first rule the name breaks, or empty when it is a valid name to expand.
std::string topic_name_error(const std::string& name, size_t& invalid_index);

}  // namespace detail
}  // namespace rclcpp

#endif  // RCLCPP__DETAIL__NAMES_HPP_
