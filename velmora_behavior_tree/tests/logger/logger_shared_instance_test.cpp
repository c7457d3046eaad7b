// A plugin built with hidden visibility and opened with dlopen logs before the
// engine-like library that the program links; both must use one instance and
// one counter.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.hpp"

extern "C" const void* logger_probe_engine_log(const char* message);

namespace {

using ProbeEntry = const void* (*)(const char*);

TEST(LoggerSharedInstance, PluginLoggingFirstAndEngineShareOneNumbering) {
  void* plugin = ::dlopen(VELMORA_PROBE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << ::dlerror();
  const auto plugin_log = reinterpret_cast<ProbeEntry>(::dlsym(plugin, "logger_probe_plugin_log"));
  ASSERT_NE(plugin_log, nullptr) << ::dlerror();

  std::vector<const void*> instances;
  const std::vector<std::string> lines = velmora::test::captureStdoutLines([&] {
    instances.push_back(plugin_log("from the plugin"));
    instances.push_back(logger_probe_engine_log("from the engine"));
    instances.push_back(plugin_log("from the plugin again"));
  });

  EXPECT_EQ(lines,
            (std::vector<std::string>{"  1 [INFO] from the plugin", "  2 [INFO] from the engine",
                                      "  3 [INFO] from the plugin again"}));
  EXPECT_EQ(instances[0], instances[1]);
  EXPECT_EQ(instances[1], instances[2]);
  ::dlclose(plugin);
}

}  // namespace
