// Helpers shared by the service and parameter node suites.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "log_capture.hpp"

namespace velmora::testing {

// "  7 [ERROR] text" becomes "[ERROR] text"; lines that are not log records are dropped.
inline std::vector<std::string> logRecords(const std::vector<std::string>& lines) {
  std::vector<std::string> records;
  for (const std::string& line : lines) {
    const std::size_t number = line.find_first_not_of(' ');
    const std::size_t after_number = line.find_first_not_of("0123456789", number);
    if (after_number == std::string::npos || after_number == number ||
        line.compare(after_number, 2, " [") != 0) {
      continue;
    }
    records.push_back(line.substr(after_number + 1));
  }
  return records;
}

template <typename Action>
std::vector<std::string> capturedRecords(Action&& action) {
  return logRecords(velmora::test::captureStdoutLines(std::forward<Action>(action)));
}

// Names a parameterised case after the `name` member of its case struct.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& tested) {
  return tested.param.name;
}

}  // namespace velmora::testing
