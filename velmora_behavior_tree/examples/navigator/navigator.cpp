/*
 * Runs one navigation task end to end. runNavigator starts ROS 2 without its signal handlers, then
 * a Task builds a node, the optional in-process simulated robot and a blackboard seeded from the
 * options. build() loads the node plugins into the engine and makes the tree. run() hands the
 * engine pause and cancel callbacks plus stop and pause flags that SignalFlags lets SIGINT,
 * SIGTERM and SIGUSR1 set. Teardown halts the tree and drops it and the engine before the robot,
 * node and ROS 2 go away, so halts still reach live servers.
 */
#include "navigator.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "behaviortree_cpp_v3/blackboard.h"
#include "geometry_msgs/msg/polygon.hpp"
#include "geometry_msgs/msg/pose_stamped.hpp"
#include "logger.hpp"
#include "rclcpp/rclcpp.hpp"
#include "sim_robot.hpp"
#include "velmora_behavior_tree_engine.hpp"

namespace velmora::demo {

namespace {

// How long one acceptance wait of an action node may block a tick.
constexpr std::chrono::milliseconds kBtLoopDuration{10};
// Half the side of the square lift_frame polygon drawn around the first goal.
constexpr double kLiftHalfSide = 0.6;

// The handlers below only store into these flags; a lock-free atomic is what keeps such a store
// well-defined inside a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free,
              "the signal handlers store into std::atomic<bool>");

// Said when a server of another process is missing.
#if VELMORA_ROS_WITHIN_ONE_PROCESS
constexpr char kExternalServersHint[] =
    "  (this build's ROS 2 layer reaches servers only inside its own process: no other process,\n"
    "  velmora_sim_robot included, can serve it; use --in-process-servers, or build against\n"
    "  ROS 2 Humble to reach the servers of other processes)\n";
#else
// Printed by Task::build when building the tree fails with a 'not available' error and no
// in-process robot was started.
constexpr char kExternalServersHint[] =
    "  (with --external-servers the robot's servers must already run, for example in "
    "velmora_sim_robot)\n";
#endif

// Point at the flags of the live SignalFlags and are null outside its lifetime, so a signal
// arriving then does nothing.
std::atomic<bool>* stop_request = nullptr;
std::atomic<bool>* pause_request = nullptr;

void onStopSignal(int /*signal*/) {
  if (stop_request != nullptr) {
    stop_request->store(true);
  }
}

void onPauseSignal(int /*signal*/) {
  if (pause_request != nullptr) {
    // A load then a store, not one atomic step; without SA_NODEFER, SIGUSR1 stays blocked while
    // this handler runs, so two deliveries do not interleave here.
    pause_request->store(!pause_request->load());
  }
}

// SIGINT and SIGTERM set the stop flag (a second one ends the process the default way, for a
// navigator that does not come back); SIGUSR1 toggles the pause flag. Restored on destruction.
class SignalFlags {
 public:
  SignalFlags(std::atomic<bool>& stop, std::atomic<bool>& pause) {
    // The pointers are set before the handlers go in, so a signal arriving right after install
    // already finds its flag.
    stop_request = &stop;
    pause_request = &pause;
    install(SIGINT, onStopSignal, SA_RESETHAND, previous_interrupt_);
    install(SIGTERM, onStopSignal, SA_RESETHAND, previous_terminate_);
    // No SA_RESETHAND here: every SIGUSR1 toggles the pause flag again.
    install(SIGUSR1, onPauseSignal, 0, previous_user1_);
  }
  ~SignalFlags() {
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    sigaction(SIGTERM, &previous_terminate_, nullptr);
    sigaction(SIGUSR1, &previous_user1_, nullptr);
    stop_request = nullptr;
    pause_request = nullptr;
  }
  SignalFlags(const SignalFlags&) = delete;
  SignalFlags& operator=(const SignalFlags&) = delete;

 private:
  // Blocks no extra signals while the handler runs and saves the replaced action in previous for
  // the destructor to put back.
  static void install(int signal, void (*handler)(int), int flags, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &previous);
  }

  struct sigaction previous_interrupt_ {};
  struct sigaction previous_terminate_ {};
  struct sigaction previous_user1_ {};
};

// Every entry a node reads before any node writes it, and the task's inputs.
BT::Blackboard::Ptr prepareBlackboard(const rclcpp::Node::SharedPtr& node,
                                      const NavigatorOptions& options) {
  auto blackboard = BT::Blackboard::create();
  blackboard->set<rclcpp::Node::SharedPtr>("node", node);
  blackboard->set<std::chrono::milliseconds>("server_timeout", options.server_timeout);
  blackboard->set<std::chrono::milliseconds>("bt_loop_duration", kBtLoopDuration);
  blackboard->set<float>("max_speed", static_cast<float>(options.speed));
  blackboard->set<bool>("path_updated", false);
  blackboard->set<bool>("controller_success", false);
  blackboard->set<std::string>("retry_times", "0");
  blackboard->set<int>("run_mode", options.run_mode);

  std::vector<geometry_msgs::msg::PoseStamped> goal_poses;
  for (const auto& goal : options.goals) {
    goal_poses.push_back(toPoseStamped(goal));
  }
  blackboard->set<std::vector<geometry_msgs::msg::PoseStamped>>("goal_poses", goal_poses);
  // front() needs at least one goal; parseGoals throws on an empty list, so a parsed --goal always
  // gives one.
  blackboard->set<geometry_msgs::msg::PoseStamped>("current_goal", goal_poses.front());
  // The lift the lift-riding tree enters stands around the goal.
  blackboard->set<geometry_msgs::msg::Polygon>("lift_frame",
                                               squareAround(options.goals.front(), kLiftHalfSide));
  return blackboard;
}

std::string describeGoals(const std::vector<PlanarPose>& goals) {
  std::string text;
  for (const auto& goal : goals) {
    // Joins the descriptions with single spaces and no leading space, so two goals give "A B".
    text += (text.empty() ? "" : " ") + describe(goal);
  }
  return text;
}

std::unique_ptr<SimRobot> startSimulation(const NavigatorOptions& options) {
  // With external servers no robot is made; the null robot_ later tells build() to print
  // kExternalServersHint.
  if (options.servers == ServerPlacement::External) {
    LOG_INFO("Navigator: using the servers of another process");
    return nullptr;
  }
  SimSettings settings;
  settings.speed = options.speed;
  settings.server_timeout = options.server_timeout;
  settings.faults = options.faults;
  return std::make_unique<SimRobot>(settings);
}

// One task: the objects live in this order and go in the reverse one, so that the tree's halts
// still reach the servers and the node.
class Task {
 public:
  // Members are built in declaration order, so the blackboard gets a node that already exists;
  // options_ is a reference, so the options must outlive the Task, as they do in runNavigator.
  explicit Task(const NavigatorOptions& options)
      : options_(options),
        node_(std::make_shared<rclcpp::Node>("velmora_navigator")),
        robot_(startSimulation(options)),
        blackboard_(prepareBlackboard(node_, options)) {}

  ~Task() { tearDown(); }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // False (after saying why on standard error) when the tree cannot be built.
  bool build() {
    try {
      // The engine is given every plugin name; any exception from making it is reported as a
      // plugin-loading failure.
      engine_ = std::make_unique<behavior_tree::BehaviorTreeEngine>(navigatorPluginNames());
    } catch (const std::exception& error) {
      std::cerr << "velmora_navigator: cannot load the node plugins: " << error.what()
                << "\n  (the plugin directory, build*/plugins, must be on LD_LIBRARY_PATH)\n";
      return false;
    }
    try {
      tree_ =
          std::make_unique<BT::Tree>(engine_->createTreeFromFile(options_.tree_file, blackboard_));
    } catch (const std::exception& error) {
      std::cerr << "velmora_navigator: cannot build the tree from " << options_.tree_file << ": "
                << error.what() << "\n";
      // The hint is shown only without an in-process robot and when the error text contains "not
      // available".
      if (!robot_ && std::string(error.what()).find("not available") != std::string::npos) {
        std::cerr << kExternalServersHint;
      }
      return false;
    }
    LOG_INFO("Navigator: tree {} built with {} nodes", options_.tree_file, tree_->nodes.size());
    // A monitor that fails to attach is only warned about; build() still succeeds.
    attachGroot();
    return true;
  }

  int run() {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto pause = std::make_shared<std::atomic<bool>>(false);
    // The handlers are installed only for the span of run() and restored when signals leaves
    // scope.
    SignalFlags signals(*stop, *pause);
    LOG_INFO("Navigator: goal {}, run mode {}", describeGoals(options_.goals), options_.run_mode);

    // Stays kExitRunError when run throws; otherwise the engine's status becomes the exit code (0,
    // 1 or 2).
    int exit_code = kExitRunError;
    try {
      const auto status = engine_->run(tree_.get(), cycleCallback(pause), cancelCheck(), stop,
                                       pause, kBtLoopDuration);
      exit_code = static_cast<int>(status);
      LOG_INFO("Navigator: run returned {} ({}) after {} cycles{}", statusName(status), exit_code,
               cycles_, stop->load() ? ", stopped by signal" : "");
    } catch (const std::exception& error) {
      LOG_ERROR("Navigator: the run stopped on an exception: {}", error.what());
    }
    return exit_code;
  }

 private:
  static const char* statusName(behavior_tree::BtStatus status) {
    switch (status) {
      case behavior_tree::COMPLETED:
        return "COMPLETED";
      case behavior_tree::RUN_FAILED:
        return "RUN_FAILED";
      case behavior_tree::CANCELED:
        return "CANCELED";
    }
    return "UNKNOWN";
  }

  void attachGroot() {
    if (!options_.groot_ports) {
      return;
    }
    try {
      engine_->addGrootMonitoring(tree_.get(), options_.groot_ports->first,
                                  options_.groot_ports->second);
      LOG_INFO("Navigator: Groot monitor on ports {} and {}", options_.groot_ports->first,
               options_.groot_ports->second);
    } catch (const std::exception& error) {
      LOG_WARN("Navigator: no Groot monitor: {}", error.what());
    }
  }

  std::function<TaskState(bool&)> cycleCallback(const std::shared_ptr<std::atomic<bool>>& pause) {
    // The pause pointer is captured by value, so the flag lives as long as the callback; each call
    // counts one cycle for the log in run().
    return [this, pause](bool& /*unused*/) {
      ++cycles_;
      const bool paused = pause->load();
      // Logs only on a change, so a long pause gives one "paused" and one "resumed" line, not one
      // per cycle.
      if (paused != was_paused_) {
        LOG_INFO("Navigator: {}", paused ? "paused" : "resumed");
        was_paused_ = paused;
      }
      return paused ? TASK_PAUSED : TASK_RUNNING;
    };
  }

  std::function<bool()> cancelCheck() {
    if (!options_.cancel_after_seconds) {
      return []() { return false; };
    }
    // The deadline is fixed when cancelCheck is called, just before the engine starts; for example
    // 2.5 s becomes now plus 2.5 s in steady_clock ticks.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(*options_.cancel_after_seconds));
    return [this, deadline]() {
      // Before the deadline the task goes on; from then on each call logs and asks for
      // cancellation.
      if (std::chrono::steady_clock::now() < deadline) {
        return false;
      }
      LOG_INFO("Navigator: {} s have passed, cancelling the task", *options_.cancel_after_seconds);
      return true;
    };
  }

  // Halt, detach the monitor, then drop tree and engine while servers and node still exist.
  void tearDown() {
    // No engine means build() failed at plugin loading, so there is nothing to halt or drop.
    if (!engine_) {
      return;
    }
    // A failing halt is logged but does not stop the teardown: the monitor, tree and engine are
    // still released.
    try {
      if (tree_) {
        engine_->haltAllActions(tree_->rootNode());
      }
    } catch (const std::exception& error) {
      LOG_ERROR("Navigator: halting the tree failed: {}", error.what());
    }
    engine_->resetGrootMonitor();
    tree_.reset();
    engine_.reset();
  }

  const NavigatorOptions& options_;
  rclcpp::Node::SharedPtr node_;
  std::unique_ptr<SimRobot> robot_;  // none when the servers run elsewhere
  BT::Blackboard::Ptr blackboard_;
  std::unique_ptr<behavior_tree::BehaviorTreeEngine> engine_;
  std::unique_ptr<BT::Tree> tree_;
  // Counted by the cycle callback, once per engine cycle, and logged when run() returns.
  unsigned long cycles_ = 0;
  bool was_paused_ = false;
};

}  // namespace

// A function-local static: built once on first call, so the returned reference stays valid for the
// whole program.
const std::vector<std::string>& navigatorPluginNames() {
  static const std::vector<std::string> names = {
      // action-client nodes
      "plugin_global_planning", "plugin_local_planning", "plugin_control_spin",
      "plugin_control_to_goal", "plugin_recovery_straight", "plugin_recovery_wait",
      "plugin_recovery_spin", "plugin_fuzzy_lift_free", "plugin_force_global_path",
      "plugin_lift_free", "plugin_crop_path",
      // control nodes
      "plugin_recovery_running", "plugin_dependent", "plugin_once_control",
      // decision and run-mode nodes
      "plugin_navigation_timeout", "plugin_local_retry", "plugin_need_global_plan",
      "plugin_waypoints", "plugin_cond_spin_local", "plugin_set_run_mode", "plugin_cond_navigate",
      "plugin_cond_follow_path", "plugin_cond_charge", "plugin_cond_lift_waiting",
      "plugin_cond_navigate_dynamic", "plugin_cond_dynamic_coverage", "plugin_cond_residue_zones",
      "plugin_cond_water_uptake", "plugin_cond_fixed_distance",
      // service and parameter nodes
      "plugin_map_mark", "plugin_set_param_double", "plugin_set_param_bool",
      "plugin_set_param_int"};
  return names;
}

void configureLogging(const NavigatorOptions& options) {
  // Explicit defaults keep the logger from announcing each unset variable.
  setenv("SPDLOG_STDOUT", "true", 0);
  // With --journal SPDLOG_SYSTEMD is forced to true; otherwise false is set only if the
  // environment has no value.
  setenv("SPDLOG_SYSTEMD", options.journal ? "true" : "false", options.journal ? 1 : 0);
  // A --log-level overrides the environment; without one, info applies only if SPDLOG_LEVEL is
  // unset.
  if (!options.log_level.empty()) {
    setenv("SPDLOG_LEVEL", options.log_level.c_str(), 1);
  } else {
    setenv("SPDLOG_LEVEL", "info", 0);
  }
}

int runNavigator(const NavigatorOptions& options) {
  // The navigator handles SIGINT and SIGTERM itself: they stop the tree, which then halts
  // cleanly, instead of shutting ROS 2 down underneath it.
  rclcpp::init(0, nullptr, rclcpp::InitOptions(), rclcpp::SignalHandlerOptions::None);
  int exit_code = kExitCouldNotStart;
  {
    // The inner block destroys the Task, halting and releasing the tree, before rclcpp::shutdown
    // runs below; exit_code keeps kExitCouldNotStart when build() fails.
    Task task(options);
    if (task.build()) {
      exit_code = task.run();
    }
  }
  rclcpp::shutdown();
  return exit_code;
}

}  // namespace velmora::demo
