/*
 * Stores the rcl init settings and rejects an invalid allocator at construction. The setters
 * return *this so they can be chained.
 */
#include "rclcpp/init_options.hpp"

#include "rclcpp/detail/rcl_error.hpp"

namespace rclcpp {

InitOptions::InitOptions(rcl_allocator_t allocator) : allocator_(allocator) {
  if (!rcutils_allocator_is_valid(&allocator_)) {
    throw exceptions::RCLInvalidArgument(RCLCPP_RCL_ERROR_BASE("invalid allocator"),
                                         "failed to initialize rcl init options: ");
  }
}

InitOptions& InitOptions::auto_initialize_logging(bool initialize_logging) {
  initialize_logging_ = initialize_logging;
  return *this;
}

InitOptions& InitOptions::use_default_domain_id() {
  // The default domain is recorded here as 0.
  domain_id_ = 0;
  return *this;
}

InitOptions& InitOptions::set_domain_id(size_t domain_id) {
  domain_id_ = domain_id;
  return *this;
}

}  // namespace rclcpp
