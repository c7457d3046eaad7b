// Replays every saved input of one fuzz target (its seeds and the reproducers of faults found
// so far) through the target's entry point, so that the normal suite and the sanitizer build
// check them on every run. Each input runs in a child process of its own, with time and memory
// limits (looser than the fuzzing run's, for the Debug and sanitizer builds), so one that
// crashes, hangs or exhausts memory fails its own case and leaves the others (and the machine)
// alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_REPLAY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_REPLAY_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr unsigned kSecondsPerInput = 30;
constexpr std::uint64_t kMemoryLimitMb = 2048;

#ifdef VELMORA_REPLAY_UNDER_ASAN
}  // namespace
// AddressSanitizer reserves far more address space than any limit on it would allow, so
// under it the runtime's own watchdog bounds the memory instead.
extern "C" const char* __asan_default_options() {
  return "hard_rss_limit_mb=2048";
}
namespace {
void limitMemory() {}
#else
void limitMemory() {
  const rlim_t bytes = kMemoryLimitMb * 1024 * 1024;
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}
#endif

std::vector<std::filesystem::path> savedInputs() {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(VELMORA_FUZZ_CORPUS)) {
    if (entry.is_regular_file()) {
      inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// An exception escaping the entry point ends the child as it would end the fuzzer.
[[noreturn]] void runInChild(const std::filesystem::path& input) noexcept {
  limitMemory();
  alarm(kSecondsPerInput);
  std::ifstream file(input, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  if (LLVMFuzzerInitialize != nullptr) {
    int argc = 0;
    char** argv = nullptr;
    LLVMFuzzerInitialize(&argc, &argv);
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  _exit(0);
}

std::string outcome(int wait_status) {
  if (WIFEXITED(wait_status)) {
    return WEXITSTATUS(wait_status) == 0
               ? "finished"
               : "exited with " + std::to_string(WEXITSTATUS(wait_status));
  }
  if (WIFSIGNALED(wait_status)) {
    const int signal_number = WTERMSIG(wait_status);
    return signal_number == SIGALRM ? "hung (over " + std::to_string(kSecondsPerInput) + " s)"
                                    : std::string("killed by ") + strsignal(signal_number);
  }
  return "stopped";
}

class SavedInput : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(SavedInput, RunsToTheEnd) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    runInChild(GetParam());
  }
  int wait_status = 0;
  ASSERT_EQ(waitpid(child, &wait_status, 0), child);
  EXPECT_EQ(outcome(wait_status), "finished") << "input " << GetParam();
}

std::string caseName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.filename().string();
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, SavedInput, ::testing::ValuesIn(savedInputs()), caseName);

}  // namespace
