// The example trees together use every node type that the navigator's plugins register, and
// no node ID that nothing registers.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/utils/shared_library.h"
#include "navigator.hpp"

namespace {

// Element names that only give a tree file its shape and never name a node type; they are dropped
// before any comparison.
const std::set<std::string> kTreeElements = {"root", "BehaviorTree", "SubTree"};
const std::vector<std::string> kTreeFiles = {"navigate.xml", "clean.xml", "lift.xml",
                                             "waypoints.xml"};

// Collects every opening-tag name in one example file. The regex needs a letter right after '<',
// so closing tags, comments and the XML declaration never match. A file that cannot be opened
// reads as empty text and yields an empty set, which the test below rejects.
std::set<std::string> elementNamesIn(const std::string& file) {
  std::ifstream stream(std::string(VELMORA_EXAMPLE_TREES_DIR) + "/" + file);
  std::stringstream text;
  text << stream.rdbuf();
  const std::string xml = text.str();
  std::set<std::string> names;
  static const std::regex element("<([A-Za-z][A-Za-z0-9_]*)");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element);
       it != std::sregex_iterator(); ++it) {
    if (kTreeElements.count((*it)[1]) == 0) {
      names.insert((*it)[1]);
    }
  }
  return names;
}

TEST(ExampleTrees, TogetherUseEveryPluginNodeType) {
  BT::BehaviorTreeFactory factory;
  // Taken before any plugin registers, so removing these IDs from the manifests leaves only what
  // the plugins added.
  const auto builtins = factory.builtinNodes();
  BT::SharedLibrary loader;
  for (const auto& plugin : velmora::demo::navigatorPluginNames()) {
    // getOSName turns the bare plugin name into the platform's library file name.
    factory.registerFromPlugin(loader.getOSName(plugin));
  }
  std::set<std::string> plugin_ids;
  for (const auto& [id, manifest] : factory.manifests()) {
    if (builtins.count(id) == 0) {
      plugin_ids.insert(id);
    }
  }
  // Pins the count, so a plugin set that registers fewer or more IDs fails here first.
  ASSERT_EQ(plugin_ids.size(), 33u);

  std::set<std::string> used;
  for (const auto& file : kTreeFiles) {
    const auto names = elementNamesIn(file);
    ASSERT_FALSE(names.empty()) << file;
    used.insert(names.begin(), names.end());
  }
  for (const auto& id : plugin_ids) {
    EXPECT_EQ(used.count(id), 1u) << id << " is used by no example tree";
  }
  // The reverse check: a tree element that names nothing registered would not build.
  for (const auto& name : used) {
    EXPECT_TRUE(plugin_ids.count(name) == 1 || builtins.count(name) == 1)
        << name << " is not a registered node type";
  }
}

}  // namespace
