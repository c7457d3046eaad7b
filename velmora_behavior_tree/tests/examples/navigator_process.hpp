// Runs velmora_navigator (or velmora_sim_robot) as a child process and collects what it prints:
// the example programs are checked the way a user sees them, output and exit code.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

struct ProgramRun {
  int exit_code = -1;  // 128 + signal number when the process was killed
  std::string output;  // standard output and standard error, interleaved as written
};

// Sends `signal` to the program once `ready(output so far)` answers true.
struct SignalWhen {
  std::function<bool(const std::string&)> ready;
  int signal = SIGINT;
};
using SignalPlan = std::vector<SignalWhen>;  // sent one after the other

inline std::string treeFile(const std::string& name) {
  return std::string(VELMORA_EXAMPLE_TREES_DIR) + "/" + name;
}

inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const SignalPlan& signals = {},
                             std::chrono::seconds budget = std::chrono::seconds(60)) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    throw std::runtime_error("pipe() failed");
  }
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);

  ProgramRun run;
  size_t signals_sent = 0;
  const auto deadline = std::chrono::steady_clock::now() + budget;
  pollfd readable{pipe_ends[0], POLLIN, 0};
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);  // a hung program fails the test instead of the whole suite
      run.output += "\n[test] program killed after its time budget\n";
      break;
    }
    if (poll(&readable, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t count = read(pipe_ends[0], buffer, sizeof buffer);
      if (count <= 0) {
        break;
      }
      run.output.append(buffer, static_cast<size_t>(count));
    }
    if (signals_sent < signals.size() && signals[signals_sent].ready(run.output)) {
      kill(child, signals[signals_sent].signal);
      ++signals_sent;
    }
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

inline ProgramRun runNavigator(const std::vector<std::string>& arguments,
                               const SignalPlan& signals = {},
                               std::chrono::seconds budget = std::chrono::seconds(60)) {
  return runProgram(VELMORA_NAVIGATOR, arguments, signals, budget);
}

// Arguments that start the simulated servers in the navigator's process whatever the build's
// default: the tree cases then need no second program.
inline std::vector<std::string> inProcess(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "--in-process-servers");
  return arguments;
}

// The first of `texts` that does not appear in `output` after the one before it; empty when
// all appear in this order.
inline std::string firstOutOfOrder(const std::string& output,
                                   const std::vector<std::string>& texts) {
  size_t from = 0;
  for (const auto& text : texts) {
    const size_t found = output.find(text, from);
    if (found == std::string::npos) {
      return text;
    }
    from = found + text.size();
  }
  return "";
}

// One run of an example tree and what a user must see of it.
struct TreeCase {
  std::string name;  // test name suffix
  std::string tree;  // file in examples/trees
  std::vector<std::string> arguments;
  int exit_code;
  std::vector<std::string> in_order;  // texts that appear in the output, in this order
  std::vector<std::string> absent;    // texts that must not appear
};

inline void expectRun(const TreeCase& test_case) {
  std::vector<std::string> arguments{"--tree", treeFile(test_case.tree), "--speed", "2"};
  arguments.insert(arguments.end(), test_case.arguments.begin(), test_case.arguments.end());

  const ProgramRun run = runNavigator(inProcess(arguments));

  EXPECT_EQ(run.exit_code, test_case.exit_code) << run.output;
  EXPECT_EQ(firstOutOfOrder(run.output, test_case.in_order), "") << run.output;
  for (const auto& text : test_case.absent) {
    EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
  }
}

inline std::string treeCaseName(const ::testing::TestParamInfo<TreeCase>& info) {
  return info.param.name;
}

}  // namespace velmora::testing
