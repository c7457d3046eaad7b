// The journal sink, observed without writing to the machine's journal: this
// program defines sd_journal_send itself, so the sink's calls land in the
// recorder below instead of libsystemd.

#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "log_capture.hpp"
#include "logger.hpp"

namespace {

using JournalEntry = std::map<std::string, std::string>;

// Filled by the fake sd_journal_send, one map per call; journal_result is what every call returns.
std::vector<JournalEntry> journal_entries;
int journal_result = 0;

// Reads one "NAME=<conversion>" argument with the values it consumes.
std::string takeFieldValue(const std::string& conversion, va_list& args) {
  // "%.*s" consumes an int length and then a pointer, so the text need not end in NUL. Any
  // conversion other than the three here throws std::logic_error.
  if (conversion == "%.*s") {
    const int length = va_arg(args, int);
    const char* text = va_arg(args, const char*);
    return std::string(text, static_cast<std::size_t>(length));
  }
  if (conversion == "%d") {
    return std::to_string(va_arg(args, int));
  }
  if (conversion == "%s") {
    return va_arg(args, const char*);
  }
  throw std::logic_error("unexpected journal field conversion " + conversion);
}

}  // namespace

// The parentheses around the name keep a function-like macro of that name from expanding, so this
// defines the function itself. Each format argument is one "NAME=conversion" field, and the
// field's values follow it. Next comes the next field name, and a null pointer ends the list.
int(sd_journal_send)(const char* format, ...) {
  JournalEntry entry;
  va_list args;
  va_start(args, format);
  for (const char* field = format; field != nullptr; field = va_arg(args, const char*)) {
    const std::string spec(field);
    const std::size_t equals = spec.find('=');
    // The field name is the text before '='; the rest decides how many values are taken.
    entry[spec.substr(0, equals)] = takeFieldValue(spec.substr(equals + 1), args);
  }
  va_end(args);
  journal_entries.push_back(entry);
  return journal_result;
}

namespace {

class LoggerJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    // Constructs the logger outside the captures below.
    first_number_ = velmora::Logger::Instance().counter() + 1;
    journal_entries.clear();
    journal_result = 0;
  }

  std::string numbered(int offset, const std::string& rest) const {
    // The expected line for the record offset places after the first: the number is taken modulo
    // 128 and padded to three columns. For example, first_number_ 130 and offset 1 give "  3 ".
    return fmt::format("{:3d} {}", (first_number_ + offset) % 128, rest);
  }

  int first_number_ = 0;
};

TEST_F(LoggerJournal, EveryRecordGoesOnceToStdoutAndOnceToTheJournalWithItsSource) {
  std::vector<std::string> lines;
  int first_line = 0;
  {
    velmora::test::StdoutCapture capture;
    // The k-th macro's CODE_LINE is first_line + k, so the five calls must stay on consecutive
    // lines right after this one.
    first_line = __LINE__ + 1;
    LOG_DEBUG("journal {}", "debug");
    LOG_INFO("journal {}", "info");
    LOG_WARN("journal {}", "warn");
    LOG_ERROR("journal {}", "error");
    LOG_CRITICAL("journal {}", "critical");
    lines = capture.stop();
  }

  struct Expected {
    const char* rest;
    const char* priority;
  };
  // The priorities are the syslog levels the journal uses: debug 7, info 6, warning 4, error 3,
  // critical 2.
  const std::vector<Expected> expected = {
      {"[DEBUG] journal debug", "7"},       {"[INFO] journal info", "6"},
      {"[WARN] journal warn", "4"},         {"[ERROR] journal error", "3"},
      {"[CRITICAL] journal critical", "2"},
  };
  ASSERT_EQ(journal_entries.size(), expected.size());
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const int offset = static_cast<int>(index);
    const std::string message = numbered(offset, expected[index].rest);
    EXPECT_EQ(lines[index], message);
    // CODE_FUNC is "TestBody" because TEST_F puts the test's body in a method of that name.
    EXPECT_EQ(journal_entries[index], (JournalEntry{
                                          {"MESSAGE", message},
                                          {"PRIORITY", expected[index].priority},
                                          {"SYSLOG_IDENTIFIER", "spdlog"},
                                          {"CODE_FILE", __FILE__},
                                          {"CODE_LINE", std::to_string(first_line + offset)},
                                          {"CODE_FUNC", "TestBody"},
                                      }));
  }
}

TEST_F(LoggerJournal, FailingJournalWriteDoesNotReachTheCaller) {
  // A negative return is how sd_journal_send reports a failure.
  journal_result = -5;
  bool reached_caller = false;
  const std::vector<std::string> lines = velmora::test::captureStdoutLines([&] {
    try {
      LOG_ERROR("journal unavailable");
    } catch (...) {
      reached_caller = true;
    }
  });
  EXPECT_FALSE(reached_caller);
  // Despite the failed journal write, the stdout line still appears and exactly one journal call
  // was made.
  EXPECT_EQ(lines, std::vector<std::string>{numbered(0, "[ERROR] journal unavailable")});
  ASSERT_EQ(journal_entries.size(), 1U);

  journal_result = 0;
  // The record after the failure takes the next number (offset 1), so the failed write did not
  // disturb the numbering.
  LOG_WARN("journal back");
  ASSERT_EQ(journal_entries.size(), 2U);
  EXPECT_EQ(journal_entries[1].at("MESSAGE"), numbered(1, "[WARN] journal back"));
}

}  // namespace
