#ifndef RCLCPP__CONTEXT_HPP_
#define RCLCPP__CONTEXT_HPP_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "rclcpp/init_options.hpp"
#include "rclcpp/macros.hpp"

namespace rclcpp {

class ContextAlreadyInitialized : public std::runtime_error {
 public:
  ContextAlreadyInitialized() : std::runtime_error("context is already initialized") {}
};

class OnShutdownCallbackHandle {
  friend class Context;

 public:
  using OnShutdownCallbackType = std::function<void()>;

 private:
  std::weak_ptr<OnShutdownCallbackType> callback;
};

// The lifetime of one ROS 2 session: valid from init() until shutdown().
// Shutdown wakes everything that waits on the context (sleep_for, executors).
class Context : public std::enable_shared_from_this<Context> {
 public:
  RCLCPP_SMART_PTR_DEFINITIONS(Context)
  using OnShutdownCallback = OnShutdownCallbackHandle::OnShutdownCallbackType;

  Context();
  virtual ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  virtual void init(int argc, char const* const* argv,
                    const InitOptions& init_options = InitOptions());

  bool is_valid() const;
  // True once init() succeeded at least once; distinguishes "never initialised" from "shut down".
  bool was_ever_initialized() const;
  const InitOptions& get_init_options() const { return init_options_; }
  std::string shutdown_reason() const;

  virtual bool shutdown(const std::string& reason);

  virtual OnShutdownCallback on_shutdown(OnShutdownCallback callback);
  virtual OnShutdownCallbackHandle add_on_shutdown_callback(OnShutdownCallback callback);
  virtual bool remove_on_shutdown_callback(const OnShutdownCallbackHandle& callback_handle);

  // Waits up to nanoseconds or until shutdown; returns is_valid() at the end.
  bool sleep_for(const std::chrono::nanoseconds& nanoseconds);

  // Wakes every sleep_for on this context without shutting it down.
  void interrupt_all_sleep_for();

 private:
  mutable std::mutex mutex_;
  bool valid_ = false;
  bool ever_initialized_ = false;
  std::string shutdown_reason_;
  InitOptions init_options_;
  std::vector<std::shared_ptr<OnShutdownCallback>> on_shutdown_callbacks_;

  std::mutex sleep_mutex_;
  std::condition_variable sleep_condition_;
  unsigned long sleep_generation_ = 0;
};

}  // namespace rclcpp

#endif  // RCLCPP__CONTEXT_HPP_
