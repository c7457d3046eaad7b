/*
 * Turns SIGINT and SIGTERM into context shutdowns through one process-wide SignalManager.
 * install() replaces the chosen handlers with on_signal and starts a worker thread. on_signal
 * chains to the handler that was there before, then posts a semaphore. The worker wakes on each
 * post and shuts down every registered, still-alive context whose init options set
 * shutdown_on_signal. uninstall() restores the saved handlers, sets a stop flag and posts once
 * more so the worker returns; one mutex guards the flags, options, thread and context list, while
 * the semaphore is the only link from handler to worker.
 */
#include "signal_handling.hpp"

#include <semaphore.h>

#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace rclcpp {
namespace detail {
namespace {

// Lives until the process exits (never destroyed), so handlers and the thread never see it gone.
class SignalManager {
 public:
  static SignalManager& instance() {
    static SignalManager* manager = new SignalManager();
    return *manager;
  }

  // Duplicates are found by locking each stored weak pointer, so registering the same context
  // twice keeps one entry; expired entries stay in the list and shut_down skips them.
  void register_context(const std::shared_ptr<Context>& context) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& known : contexts_) {
      if (known.lock() == context) {
        return;
      }
    }
    contexts_.push_back(context);
  }

  bool install(SignalHandlerOptions options) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second install returns false and keeps the first call's options, even when the new options
    // differ.
    if (installed_) {
      return false;
    }
    options_ = options;
    if (options == SignalHandlerOptions::All || options == SignalHandlerOptions::SigInt) {
      hook(SIGINT, &old_sigint_);
    }
    if (options == SignalHandlerOptions::All || options == SignalHandlerOptions::SigTerm) {
      hook(SIGTERM, &old_sigterm_);
    }
    // Reset because a previous uninstall left it true; without this the new worker would return on
    // its first wake-up.
    stop_requested_ = false;
    // Handlers are hooked before the worker starts, yet a signal in between is not lost: its
    // semaphore post is counted and the worker takes it on its first wait.
    worker_ = std::thread([this]() { wait_for_signals(); });
    installed_ = true;
    return true;
  }

  bool uninstall() {
    std::thread worker;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!installed_) {
        return false;
      }
      installed_ = false;
      if (options_ == SignalHandlerOptions::All || options_ == SignalHandlerOptions::SigInt) {
        sigaction(SIGINT, &old_sigint_, nullptr);
      }
      if (options_ == SignalHandlerOptions::All || options_ == SignalHandlerOptions::SigTerm) {
        sigaction(SIGTERM, &old_sigterm_, nullptr);
      }
      options_ = SignalHandlerOptions::None;
      stop_requested_ = true;
      // The thread is moved out under the lock and joined after releasing it, because the worker
      // takes mutex_ after waking and joining while holding it would deadlock.
      worker = std::move(worker_);
    }
    // Wakes the worker, which sees stop_requested_ and returns instead of shutting contexts down.
    sem_post(&semaphore_);
    // The worker itself uninstalls when its signal shuts the default context down.
    if (worker.get_id() == std::this_thread::get_id()) {
      // Joining its own thread would throw std::system_error, so the worker detaches itself and
      // then finishes returning from wait_for_signals.
      worker.detach();
    } else {
      worker.join();
    }
    return true;
  }

  bool installed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return installed_;
  }

  SignalHandlerOptions options() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
  }

 private:
  SignalManager() { sem_init(&semaphore_, 0, 0); }

  void hook(int signal_number, struct sigaction* old_action) {
    struct sigaction action = {};
    action.sa_sigaction = &SignalManager::on_signal;
    // SA_SIGINFO makes the kernel call the three-argument sa_sigaction form; the empty mask blocks
    // no extra signals while on_signal runs.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, old_action);
  }

  // Async-signal-safe: chains to the previous handler, then posts the semaphore.
  static void on_signal(int signal_number, siginfo_t* info, void* context) {
    SignalManager& self = instance();
    // Any signal other than SIGINT is treated as SIGTERM, the only other one hooked.
    const struct sigaction& old = signal_number == SIGINT ? self.old_sigint_ : self.old_sigterm_;
    // Default and ignore dispositions are never invoked, so a signal that would have ended the
    // process under SIG_DFL now only wakes the worker.
    if (old.sa_flags & SA_SIGINFO) {
      if (old.sa_sigaction != nullptr) {
        old.sa_sigaction(signal_number, info, context);
      }
    } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN &&
               old.sa_handler != nullptr) {
      old.sa_handler(signal_number);
    }
    sem_post(&self.semaphore_);
  }

  void wait_for_signals() {
    for (;;) {
      // Retried on any failure, for example a wait interrupted by a signal, so a failed wait never
      // counts as a signal.
      while (sem_wait(&semaphore_) != 0) {
      }
      std::vector<std::weak_ptr<Context>> contexts;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_requested_) {
          return;
        }
        // Copied so shut_down runs without mutex_; a context's shutdown can reach uninstall, which
        // needs that lock.
        contexts = contexts_;
      }
      shut_down(contexts);
    }
  }

  static void shut_down(const std::vector<std::weak_ptr<Context>>& contexts) {
    for (const auto& weak : contexts) {
      auto context = weak.lock();
      if (context && context->get_init_options().shutdown_on_signal) {
        context->shutdown("signal handler");
      }
    }
  }

  mutable std::mutex mutex_;
  bool installed_ = false;
  bool stop_requested_ = false;
  SignalHandlerOptions options_ = SignalHandlerOptions::None;
  struct sigaction old_sigint_ = {};
  struct sigaction old_sigterm_ = {};
  sem_t semaphore_;
  std::thread worker_;
  std::vector<std::weak_ptr<Context>> contexts_;
};

}  // namespace

void register_context_for_signals(const std::shared_ptr<Context>& context) {
  SignalManager::instance().register_context(context);
}

}  // namespace detail

bool install_signal_handlers(SignalHandlerOptions signal_handler_options) {
  // None returns false without touching the manager, so nothing is hooked and no worker starts.
  if (signal_handler_options == SignalHandlerOptions::None) {
    return false;
  }
  return detail::SignalManager::instance().install(signal_handler_options);
}

bool signal_handlers_installed() {
  return detail::SignalManager::instance().installed();
}

SignalHandlerOptions get_current_signal_handler_options() {
  return detail::SignalManager::instance().options();
}

bool uninstall_signal_handlers() {
  return detail::SignalManager::instance().uninstall();
}

}  // namespace rclcpp
