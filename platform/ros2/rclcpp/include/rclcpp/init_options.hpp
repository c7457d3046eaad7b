#ifndef RCLCPP__INIT_OPTIONS_HPP_
#define RCLCPP__INIT_OPTIONS_HPP_

#include <cstddef>

#include "rcl/allocator.h"

namespace rclcpp {

// Options for init(): the allocator, the domain id and whether a signal shuts the context down.
class InitOptions {
 public:
  // Whether the SIGINT/SIGTERM handler shuts down contexts initialised with these options.
  bool shutdown_on_signal = true;

  // Throws RCLInvalidArgument "failed to initialize rcl init options: ..." for an allocator
  // with missing functions.
  explicit InitOptions(rcl_allocator_t allocator = rcl_get_default_allocator());
  InitOptions(const InitOptions&) = default;
  InitOptions& operator=(const InitOptions&) = default;
  virtual ~InitOptions() = default;

  bool auto_initialize_logging() const { return initialize_logging_; }
  InitOptions& auto_initialize_logging(bool initialize_logging);

  InitOptions& use_default_domain_id();
  InitOptions& set_domain_id(size_t domain_id);
  size_t get_domain_id() const { return domain_id_; }

  const rcl_allocator_t& get_allocator() const { return allocator_; }

 private:
  rcl_allocator_t allocator_;
  bool initialize_logging_ = true;
  size_t domain_id_ = 0;
};

}  // namespace rclcpp

#endif  // RCLCPP__INIT_OPTIONS_HPP_
