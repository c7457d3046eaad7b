// One configuration of the logger per process: ctest runs this program once
// for each row of the table in CMakeLists.txt, with the SPDLOG_* variables of
// the row and what the row expects (VELMORA_EXPECT_*).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "log_capture.hpp"
#include "logger.hpp"

namespace {

// What one ctest row expects, read from the VELMORA_EXPECT_* variables: the notice lines in order,
// the threshold, and whether records reach stdout.
struct Expectation {
  std::vector<std::string> notices;
  int threshold = 0;
  bool stdout_on = false;
};

// Throws rather than falling back to a default, so a row that forgets a variable fails instead of
// quietly testing the defaults.
std::string requiredVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    throw std::runtime_error(std::string("test environment lacks ") + name);
  }
  return value;
}

// VELMORA_EXPECT_NOTICES lists notice keys ("STDOUT-unset", ...) in the
// order in which they must appear, separated by commas.
std::vector<std::string> expectedNotices() {
  // Maps each key to the exact notice text the logger prints; an unknown key makes at() throw
  // std::out_of_range.
  static const std::map<std::string, std::string> texts = {
      {"STDOUT-unset", "environment variable SPDLOG_STDOUT is not set, and set true"},
      {"STDOUT-invalid", "environment variable SPDLOG_STDOUT is invalid, and set true"},
      {"SYSTEMD-unset", "environment variable SPDLOG_SYSTEMD is not set, and set false"},
      {"SYSTEMD-invalid", "environment variable SPDLOG_SYSTEMD is invalid, and set false"},
      {"LEVEL-unset", "environment variable SPDLOG_LEVEL is not set, and set default level"},
      {"LEVEL-invalid", "environment variable SPDLOG_LEVEL is invalid, and set default level"},
  };
  std::vector<std::string> notices;
  std::istringstream keys(requiredVariable("VELMORA_EXPECT_NOTICES"));
  // Splits on commas. An empty variable gives no notices, and "STDOUT-unset,LEVEL-invalid" gives
  // two notices in that order.
  for (std::string key; std::getline(keys, key, ',');) {
    notices.push_back(texts.at(key));
  }
  return notices;
}

Expectation expectationFromEnvironment() {
  Expectation expected;
  expected.notices = expectedNotices();
  expected.threshold = std::stoi(requiredVariable("VELMORA_EXPECT_THRESHOLD"));
  // Only the exact text "true" turns stdout on; any other value counts as off.
  expected.stdout_on = requiredVariable("VELMORA_EXPECT_STDOUT") == "true";
  return expected;
}

// level is compared with the threshold; text_after_number is what follows the padded record number
// on the line.
struct Record {
  int level;
  const char* text_after_number;
};

// One record per macro, in the order logged below.
const std::vector<Record> kRecords = {
    {1, "[DEBUG] debug record 1"}, {2, "[INFO] info record 2"},         {3, "[WARN] warn record 3"},
    {4, "[ERROR] error record 4"}, {5, "[CRITICAL] critical record 5"},
};

void logOneRecordPerLevel() {
  LOG_DEBUG("debug record {}", 1);
  LOG_INFO("info record {}", 2);
  LOG_WARN("warn record {}", 3);
  LOG_ERROR("error record {}", 4);
  LOG_CRITICAL("critical record {}", 5);
}

TEST(LoggerConfiguration, FirstUseWritesNoticesThenNumbersOnlyRecordsAtOrAboveThreshold) {
  const Expectation expected = expectationFromEnvironment();

  const std::vector<std::string> lines = velmora::test::captureStdoutLines([] {
    // The first call to Instance() writes the notices, so it must run inside the capture and be
    // the first use in this process.
    velmora::Logger::Instance();
    logOneRecordPerLevel();
  });

  std::vector<std::string> expected_lines = expected.notices;
  int passed = 0;
  for (const Record& record : kRecords) {
    // Records at or above the threshold get consecutive numbers from 1. With threshold 3, WARN is
    // 1, ERROR is 2 and CRITICAL is 3, so passed ends at 3.
    if (record.level >= expected.threshold) {
      ++passed;
      if (expected.stdout_on) {
        // Two spaces pad a one-digit number to three columns, which is enough here because passed
        // never exceeds 5.
        expected_lines.push_back("  " + std::to_string(passed) + " " + record.text_after_number);
      }
    }
  }
  EXPECT_EQ(lines, expected_lines);

  const velmora::Logger& logger = velmora::Logger::Instance();
  EXPECT_EQ(logger.threshold(), expected.threshold);
  // The counter is expected to advance even in rows with stdout off, so passed is compared in
  // every row.
  EXPECT_EQ(logger.counter(), passed) << "records below the threshold must not be counted";
  ASSERT_NE(logger.spdlogLogger(), nullptr);
  EXPECT_EQ(logger.spdlogLogger()->name(), "spdlog");
  EXPECT_EQ(logger.spdlogLogger()->level(), expected.threshold);
  // One sink when stdout is on, none otherwise.
  EXPECT_EQ(logger.spdlogLogger()->sinks().size(), expected.stdout_on ? 1U : 0U);
}

}  // namespace
