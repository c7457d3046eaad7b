// velmora_sim_robot: the simulated robot's servers in a process of their own, for a
// velmora_navigator started with --external-servers. Runs until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "option_text.hpp"
#include "rclcpp/rclcpp.hpp"
#include "sim_options.hpp"
#include "sim_robot.hpp"

namespace {

constexpr int kExitCouldNotStart = 3;

// SIGINT and SIGTERM are blocked before any thread starts, so that every server thread inherits
// the mask and the main thread alone takes them, synchronously, with sigwait.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&stop_signals_);
    sigaddset(&stop_signals_, SIGINT);
    sigaddset(&stop_signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals_, &previous_);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits for the first stop signal, then unblocks them on this thread: a second one ends the
  // process the default way should shutting down hang.
  int wait() {
    int received = 0;
    while (sigwait(&stop_signals_, &received) != 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    return received;
  }

 private:
  sigset_t stop_signals_{};
  sigset_t previous_{};
};

int runServers(const velmora::demo::SimSettings& settings) {
  StopSignals stop_signals;
  // The servers stop on the signal this program waits for, not under ROS 2's own handler.
  rclcpp::init(0, nullptr, rclcpp::InitOptions(), rclcpp::SignalHandlerOptions::None);
  {
    velmora::demo::SimRobot robot(settings);
    std::cout << "[sim] servers ready: "
              << velmora::demo::joined(velmora::demo::startedServerNames(settings.faults))
              << std::endl;
    const int signal = stop_signals.wait();
    std::cout << "[sim] " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ": stopping the servers"
              << std::endl;
  }
  rclcpp::shutdown();
  std::cout << "[sim] stopped" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora::demo;
  SimRobotOptions options;
  try {
    options = parseSimRobotOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& error) {
    std::cerr << "velmora_sim_robot: " << error.what() << "\n";
    return kExitCouldNotStart;
  }
  if (options.help) {
    std::cout << simRobotUsageText();
    return 0;
  }
  try {
    return runServers(options.settings);
  } catch (const std::exception& error) {
    std::cerr << "velmora_sim_robot: cannot run the servers: " << error.what() << "\n";
    return kExitCouldNotStart;
  }
}
