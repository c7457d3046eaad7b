// host_main as a process: it brings ROS 2 up from its command line and exits 0, writing
// nothing; a command line that ROS 2 rejects ends it abnormally.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// wait_status holds the raw waitpid status, which each test decodes with the W* macros.
struct ProcessResult {
  int wait_status = 0;
  std::string output;  // standard output and standard error together
};

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(fd, buffer, sizeof(buffer))) > 0) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

// Spawns HOST_MAIN_PATH with the given arguments after its own path as argv[0], captures both
// output streams through one pipe, and waits for the child to end. Throws when the pipe or the
// spawn fails.
ProcessResult runHostMain(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {HOST_MAIN_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must outlive posix_spawn; the null entry ends
  // the list.
  for (auto& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe() failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams go to the same write end, so the tests see them interleaved in the order they
  // were written.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  // The child drops its copy of the read end, leaving the parent as the only reader.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, HOST_MAIN_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " HOST_MAIN_PATH);
  }
  ProcessResult result;
  // Reads to end of file before waiting. End of file comes only after the parent has closed its
  // own write end above and the child has exited. Reading first also keeps a child that fills the
  // pipe from blocking forever.
  result.output = readAll(pipe_fds[0]);
  ::close(pipe_fds[0]);
  ::waitpid(pid, &result.wait_status, 0);
  return result;
}

struct NormalCase {
  const char* name;
  std::vector<std::string> arguments;
};

class HostMainExitsZeroTest : public ::testing::TestWithParam<NormalCase> {};

TEST_P(HostMainExitsZeroTest, AndWritesNothing) {
  const ProcessResult result = runHostMain(GetParam().arguments);
  // Stops the case with the output shown when the process did not exit normally, before its exit
  // code is read.
  ASSERT_TRUE(WIFEXITED(result.wait_status)) << result.output;
  EXPECT_EQ(WEXITSTATUS(result.wait_status), 0);
  // Any text at all, even a warning, fails the case.
  EXPECT_EQ(result.output, "");
}

// Arguments outside --ros-args are left to the program, which ignores them. Arguments fenced by
// --ros-args and -- must be valid ROS 2 arguments.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostMainExitsZeroTest,
    ::testing::Values(NormalCase{"NoArguments", {}},
                      NormalCase{"PlainArgumentsAreNotInterpreted", {"--help", "-x", "42"}},
                      NormalCase{"ValidRosArguments", {"--ros-args", "-r", "foo:=bar", "--"}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct AbnormalCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string reason;  // what ROS 2 says, printed by the uncaught-exception handler
};

class HostMainRejectsTest : public ::testing::TestWithParam<AbnormalCase> {};

TEST_P(HostMainRejectsTest, EndsAbnormally) {
  const ProcessResult result = runHostMain(GetParam().arguments);
  // An exception that nothing catches ends the process through std::terminate, which by default
  // calls abort. That is why the case expects SIGABRT rather than a non-zero exit code.
  ASSERT_TRUE(WIFSIGNALED(result.wait_status)) << result.output;
  EXPECT_EQ(WTERMSIG(result.wait_status), SIGABRT);
  // The reason only has to appear somewhere in the combined output; its position is not checked.
  EXPECT_NE(result.output.find(GetParam().reason), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostMainRejectsTest,
    ::testing::Values(AbnormalCase{"UnknownRosArgument",
                                   {"--ros-args", "--foo"},
                                   "found unknown ROS arguments: '--foo'"},
                      AbnormalCase{"TrailingRemapFlag",
                                   {"--ros-args", "-r"},
                                   "Couldn't parse trailing -r flag. No remap rule found."}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
