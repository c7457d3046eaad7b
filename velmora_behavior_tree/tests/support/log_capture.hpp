#pragma once

// Captures what the process writes to standard output (file descriptor 1)
// while a scope runs: the logger's stdout sink, its first-use notices, and
// anything else. Everything buffered before the capture starts is flushed to
// the real stdout first, so gtest's own progress lines never end up in the
// captured text, and stdout is restored before the lines are handed back, so
// assertions made afterwards print normally.
//
//   const auto lines = velmora::test::captureStdoutLines([] { LOG_INFO("Result is {}", "SUCCESS");
//   });

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

class StdoutCapture {
 public:
  StdoutCapture() {
    flushStdout();
    file_ = std::tmpfile();
    if (file_ == nullptr) {
      throw std::runtime_error("StdoutCapture: cannot create a temporary file");
    }
    saved_stdout_ = ::dup(STDOUT_FILENO);
    if (saved_stdout_ < 0 || ::dup2(::fileno(file_), STDOUT_FILENO) < 0) {
      closeFiles();
      throw std::runtime_error("StdoutCapture: cannot redirect standard output");
    }
  }

  ~StdoutCapture() {
    restore();
    closeFiles();
  }

  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Ends the capture (once; later calls return the same lines) and returns
  // what was written, one entry per line, without the line ends. A last
  // line without a line end is kept.
  const std::vector<std::string>& stop() {
    if (restore()) {
      lines_ = readLines();
    }
    return lines_;
  }

 private:
  static void flushStdout() {
    std::cout.flush();
    std::fflush(stdout);
  }

  bool restore() {
    if (saved_stdout_ < 0) {
      return false;
    }
    flushStdout();
    ::dup2(saved_stdout_, STDOUT_FILENO);
    ::close(saved_stdout_);
    saved_stdout_ = -1;
    return true;
  }

  std::vector<std::string> readLines() const {
    std::string text;
    std::rewind(file_);
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file_)) > 0) {
      text.append(buffer, count);
    }
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  void closeFiles() {
    if (saved_stdout_ >= 0) {
      ::close(saved_stdout_);
      saved_stdout_ = -1;
    }
    if (file_ != nullptr) {
      std::fclose(file_);
      file_ = nullptr;
    }
  }

  std::FILE* file_ = nullptr;
  int saved_stdout_ = -1;
  std::vector<std::string> lines_;
};

// Runs `action` with standard output captured and returns the written lines.
template <typename Action>
std::vector<std::string> captureStdoutLines(Action&& action) {
  StdoutCapture capture;
  std::forward<Action>(action)();
  return capture.stop();
}

}  // namespace velmora::test
