// The navigator: prepares the blackboard, loads every node plugin into the engine, builds the
// tree, runs it against the simulated robot and tears everything down again.
#pragma once

#include <string>
#include <vector>

#include "navigator_options.hpp"

namespace velmora::demo {

// Exit codes beyond the engine's BtStatus (0 completed, 1 run failed, 2 cancelled).
constexpr int kExitCouldNotStart = 3;
constexpr int kExitRunError = 4;

// The 33 node plugins, by library name without "lib" and ".so".
const std::vector<std::string>& navigatorPluginNames();

// Sets the logger's environment (SPDLOG_STDOUT, SPDLOG_SYSTEMD, SPDLOG_LEVEL) from the options.
// Must run before anything logs: the logger reads its environment once, on first use.
void configureLogging(const NavigatorOptions& options);

// Runs one task from start to teardown; returns the process exit code. Installs handlers for
// SIGINT and SIGTERM (stop) and SIGUSR1 (pause / resume) for the time of the run.
int runNavigator(const NavigatorOptions& options);

}  // namespace velmora::demo
