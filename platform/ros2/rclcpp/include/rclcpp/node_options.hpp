/*
 * A value type of node settings whose setters return *this, so they chain:
 * NodeOptions().allow_undeclared_parameters(true).start_parameter_services(false).
 */
#ifndef RCLCPP__NODE_OPTIONS_HPP_
#define RCLCPP__NODE_OPTIONS_HPP_

#include "rclcpp/context.hpp"
#include "rclcpp/contexts/default_context.hpp"

namespace rclcpp {

// The node options the in-process layer honours; setters chain like rclcpp's.
class NodeOptions {
 public:
  // Each instance starts on the process-wide default context; context(...) swaps in another.
  NodeOptions() : context_(contexts::get_global_default_context()) {}

  rclcpp::Context::SharedPtr context() const { return context_; }
  // Moving avoids an extra reference-count increment on the shared context.
  NodeOptions& context(rclcpp::Context::SharedPtr context) {
    context_ = std::move(context);
    return *this;
  }

  bool allow_undeclared_parameters() const { return allow_undeclared_parameters_; }
  NodeOptions& allow_undeclared_parameters(bool allow) {
    allow_undeclared_parameters_ = allow;
    return *this;
  }

  bool start_parameter_services() const { return start_parameter_services_; }
  NodeOptions& start_parameter_services(bool start) {
    start_parameter_services_ = start;
    return *this;
  }

 private:
  rclcpp::Context::SharedPtr context_;
  // Defaults: undeclared parameters are refused and the parameter services start.
  bool allow_undeclared_parameters_ = false;
  bool start_parameter_services_ = true;
};

}  // namespace rclcpp

#endif  // RCLCPP__NODE_OPTIONS_HPP_
