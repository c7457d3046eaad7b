/*
 * Implements the context lifecycle. init parses the arguments and marks the context valid;
 * shutdown invalidates it once, runs the on-shutdown callbacks, then wakes sleepers and graph
 * waiters. The free functions replace a null context with the lazily created global default.
 */
#include "rclcpp/context.hpp"

#include <algorithm>
#include <utility>

#include "rclcpp/contexts/default_context.hpp"
#include "rclcpp/detail/in_process_graph.hpp"
#include "rclcpp/detail/rcl_error.hpp"
#include "rclcpp/utilities.hpp"
#include "ros_arguments.hpp"
#include "signal_handling.hpp"

namespace rclcpp {
namespace {
// Set once, when the global default context is created. shutdown compares against it to decide
// whether to uninstall the signal handlers.
const Context* g_default_context = nullptr;
}  // namespace

Context::Context() = default;

Context::~Context() {
  // Does nothing if the context was already shut down, because shutdown returns early when not
  // valid.
  shutdown("context destructor was called while still not shutdown");
}

void Context::init(int argc, char const* const* argv, const InitOptions& init_options) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A context that was shut down has valid_ false, so it can be initialised again.
  if (valid_) {
    throw ContextAlreadyInitialized();
  }
  auto parsed = detail::parse_arguments(argc, argv);
  // Past this point rcl would have initialised; unknown arguments shut it down again.
  ever_initialized_ = true;
  init_options_ = init_options;
  // Unknown arguments leave the context marked as ever initialised but not valid, with a shutdown
  // reason set.
  if (!parsed.unknown_ros_args.empty()) {
    shutdown_reason_ = "unknown ROS arguments";
    throw exceptions::UnknownROSArgsError(std::move(parsed.unknown_ros_args));
  }
  valid_ = true;
  shutdown_reason_.clear();
  // shared_from_this requires that the context is owned by a shared_ptr.
  detail::register_context_for_signals(shared_from_this());
}

bool Context::is_valid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return valid_;
}

bool Context::was_ever_initialized() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ever_initialized_;
}

std::string Context::shutdown_reason() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shutdown_reason_;
}

bool Context::shutdown(const std::string& reason) {
  std::vector<std::shared_ptr<OnShutdownCallback>> callbacks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_) {
      // A second shutdown returns false and runs no callbacks, so the callbacks run at most once
      // per init.
      return false;
    }
    valid_ = false;
    shutdown_reason_ = reason;
    // The callbacks are copied under the lock and run after it is released, so a callback may add
    // or remove callbacks or query this context without deadlocking.
    callbacks = on_shutdown_callbacks_;
  }
  for (const auto& callback : callbacks) {
    (*callback)();
  }
  interrupt_all_sleep_for();
  detail::Graph::instance().notify_change();
  if (this == g_default_context) {
    uninstall_signal_handlers();
  }
  return true;
}

Context::OnShutdownCallback Context::on_shutdown(OnShutdownCallback callback) {
  // The caller gets no handle back, so a callback added this way cannot be passed to
  // remove_on_shutdown_callback.
  add_on_shutdown_callback(callback);
  return callback;
}

OnShutdownCallbackHandle Context::add_on_shutdown_callback(OnShutdownCallback callback) {
  auto stored = std::make_shared<OnShutdownCallback>(std::move(callback));
  std::lock_guard<std::mutex> lock(mutex_);
  on_shutdown_callbacks_.push_back(stored);
  OnShutdownCallbackHandle handle;
  // The handle holds only a weak reference, so it does not keep the callback alive once it has
  // been removed.
  handle.callback = stored;
  return handle;
}

bool Context::remove_on_shutdown_callback(const OnShutdownCallbackHandle& callback_handle) {
  auto target = callback_handle.callback.lock();
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = std::find(on_shutdown_callbacks_.begin(), on_shutdown_callbacks_.end(), target);
  // Returns false for an expired handle, or for one whose callback was already removed.
  if (!target || found == on_shutdown_callbacks_.end()) {
    return false;
  }
  on_shutdown_callbacks_.erase(found);
  return true;
}

bool Context::sleep_for(const std::chrono::nanoseconds& nanoseconds) {
  // A zero or negative duration gives a deadline already passed, so the call returns at once; the
  // loop also absorbs spurious wakeups.
  const auto deadline = std::chrono::steady_clock::now() + nanoseconds;
  std::unique_lock<std::mutex> lock(sleep_mutex_);
  const auto generation = sleep_generation_;
  // Only an interruption that happens during this sleep ends it early.
  while (sleep_generation_ == generation && std::chrono::steady_clock::now() < deadline) {
    sleep_condition_.wait_until(lock, deadline);
  }
  lock.unlock();
  // Reports whether the context is valid, not whether the full time elapsed.
  return is_valid();
}

void Context::interrupt_all_sleep_for() {
  {
    std::lock_guard<std::mutex> lock(sleep_mutex_);
    // Incremented under sleep_mutex_, so a sleeper that has read its generation but has not yet
    // waited still sees the change.
    ++sleep_generation_;
  }
  sleep_condition_.notify_all();
}

namespace contexts {
DefaultContext::SharedPtr get_global_default_context() {
  // Destroyed at exit, which shuts the context down if nobody did.
  static DefaultContext::SharedPtr context = [] {
    auto created = std::make_shared<DefaultContext>();
    g_default_context = created.get();
    return created;
  }();
  return context;
}
}  // namespace contexts

namespace {
Context::SharedPtr or_default(Context::SharedPtr context) {
  return context ? std::move(context) : contexts::get_global_default_context();
}
}  // namespace

void init(int argc, char const* const* argv, const InitOptions& init_options,
          SignalHandlerOptions signal_handler_options) {
  contexts::get_global_default_context()->init(argc, argv, init_options);
  // Runs only if init did not throw, so a failed init installs no handlers.
  install_signal_handlers(signal_handler_options);
}

std::vector<std::string> init_and_remove_ros_arguments(int argc, char const* const* argv,
                                                       const InitOptions& init_options) {
  init(argc, argv, init_options);
  // Parses argv a second time to return only the non-ROS arguments; an init error propagates
  // before this.
  return remove_ros_arguments(argc, argv);
}

std::vector<std::string> remove_ros_arguments(int argc, char const* const* argv) {
  return detail::parse_arguments(argc, argv).non_ros_args;
}

bool ok(Context::SharedPtr context) {
  return or_default(std::move(context))->is_valid();
}

bool shutdown(Context::SharedPtr context, const std::string& reason) {
  return or_default(std::move(context))->shutdown(reason);
}

void on_shutdown(std::function<void()> callback, Context::SharedPtr context) {
  or_default(std::move(context))->on_shutdown(std::move(callback));
}

bool sleep_for(const std::chrono::nanoseconds& nanoseconds, Context::SharedPtr context) {
  return or_default(std::move(context))->sleep_for(nanoseconds);
}

}  // namespace rclcpp
