#pragma once

// The one logger of a process. Every library that logs compiles this header
// in; the instance below is exported so that all of them share the copy that
// the dynamic linker binds first, and therefore one configuration and one
// record counter.
//
// Configuration is read once, on first use, from SPDLOG_STDOUT ("true" or
// "false", default true), SPDLOG_SYSTEMD ("true" or "false", default false)
// and SPDLOG_LEVEL ("trace" ... "critical", default "info"). Values are
// compared case-sensitively; an unset or unknown value prints a notice to
// standard output and falls back to the default.

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/systemd_sink.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Default visibility even in libraries built with -fvisibility=hidden or
// -fvisibility-inlines-hidden: a hidden copy of the function-local instance
// would give that library a second logger with its own counter.
#define VELMORA_LOGGER_EXPORT __attribute__((visibility("default")))

namespace velmora {

class VELMORA_LOGGER_EXPORT Logger {
 public:
  explicit Logger(const std::string& name) {
    try {
      configure(name);
    } catch (const spdlog::spdlog_ex&) {
      // A logger that could not be fully set up keeps what it reached; a
      // missing spdlog logger simply makes every log call write nothing.
    }
  }

  ~Logger() { logger_.reset(); }

  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  VELMORA_LOGGER_EXPORT static Logger& Instance() {
    static Logger instance("spdlog");
    return instance;
  }

  // Numbers and writes one record; called through the LOG_* macros so that
  // `where` is the caller's own file, line and function.
  template <typename... Args>
  void write(const spdlog::source_loc& where, spdlog::level::level_enum record_level,
             fmt::format_string<Args...> format, Args&&... args) {
    // Held for the whole call so that the logger outlives this record even
    // if the instance releases it meanwhile.
    const std::shared_ptr<spdlog::logger> target = logger_;
    if (level_ <= record_level) {
      ++counter_;
    }
    std::string line =
        fmt::format("{0:3d} [{1}] ", static_cast<unsigned>(counter_ & 0x7Fu), tagOf(record_level));
    line += fmt::format(format, std::forward<Args>(args)...);
    if (target) {
      target->log(where, record_level, spdlog::string_view_t(line));
    }
  }

  std::uint8_t counter() const { return counter_; }
  std::int32_t threshold() const { return level_; }
  const std::shared_ptr<spdlog::logger>& spdlogLogger() const { return logger_; }

 private:
  static constexpr std::int32_t kDefaultLevel = spdlog::level::info;

  void configure(const std::string& name) {
    std::vector<spdlog::sink_ptr> sinks;
    if (readSwitch("SPDLOG_STDOUT", true)) {
      sinks.push_back(std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>());
    }
    if (readSwitch("SPDLOG_SYSTEMD", false)) {
      sinks.push_back(std::make_shared<spdlog::sinks::systemd_sink_mt>());
    }
    logger_ = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
    level_ = readLevel();
    logger_->set_level(static_cast<spdlog::level::level_enum>(level_));
    logger_->set_pattern("%v");
  }

  static const char* switchText(bool value) { return value ? "true" : "false"; }

  static bool readSwitch(const char* variable, bool fallback) {
    const char* value = std::getenv(variable);
    if (value == nullptr) {
      std::cout << "environment variable " << variable << " is not set, and set "
                << switchText(fallback) << '\n';
      return fallback;
    }
    const std::string text(value);
    if (text == "true" || text == "false") {
      return text == "true";
    }
    std::cout << "environment variable " << variable << " is invalid, and set "
              << switchText(fallback) << '\n';
    return fallback;
  }

  static std::int32_t readLevel() {
    const char* value = std::getenv("SPDLOG_LEVEL");
    if (value == nullptr) {
      std::cout << "environment variable SPDLOG_LEVEL is not set, and set default level\n";
      return kDefaultLevel;
    }
    static const std::array<const char*, 6> names = {"trace",   "debug", "info",
                                                     "warning", "error", "critical"};
    const std::string text(value);
    for (std::size_t index = 0; index < names.size(); ++index) {
      if (text == names[index]) {
        return static_cast<std::int32_t>(index);
      }
    }
    std::cout << "environment variable SPDLOG_LEVEL is invalid, and set default level\n";
    return kDefaultLevel;
  }

  static const char* tagOf(spdlog::level::level_enum record_level) {
    switch (record_level) {
      case spdlog::level::debug:
        return "DEBUG";
      case spdlog::level::info:
        return "INFO";
      case spdlog::level::warn:
        return "WARN";
      case spdlog::level::err:
        return "ERROR";
      case spdlog::level::critical:
        return "CRITICAL";
      default:
        return "TRACE";
    }
  }

  std::shared_ptr<spdlog::logger> logger_;
  std::uint8_t counter_ = 0;
  std::int32_t level_ = kDefaultLevel;
};

}  // namespace velmora

#define VELMORA_LOG_AT(record_level, ...)                                                        \
  ::velmora::Logger::Instance().write(::spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, \
                                      ::spdlog::level::record_level, __VA_ARGS__)

// <syslog.h>, which the journal sink pulls in, names its priorities
// LOG_DEBUG and LOG_INFO. The sink has already used them by now, and the
// include guard of <syslog.h> keeps a later include from bringing them back,
// so the names can serve the log macros of this system.
#undef LOG_DEBUG
#undef LOG_INFO
#define LOG_DEBUG(...) VELMORA_LOG_AT(debug, __VA_ARGS__)
#define LOG_INFO(...) VELMORA_LOG_AT(info, __VA_ARGS__)
#define LOG_WARN(...) VELMORA_LOG_AT(warn, __VA_ARGS__)
#define LOG_ERROR(...) VELMORA_LOG_AT(err, __VA_ARGS__)
#define LOG_CRITICAL(...) VELMORA_LOG_AT(critical, __VA_ARGS__)
