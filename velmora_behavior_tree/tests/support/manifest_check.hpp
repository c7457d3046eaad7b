// Checks the tree vocabulary a node plugin registers: exactly its one node ID (besides the
// built-in ones), its node type, and exactly the expected ports with their directions, types,
// defaults and descriptions.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace velmora::testing {

struct ExpectedPort {
  const char* name;
  BT::PortDirection direction;
  std::optional<std::type_index> type;  // nullopt: declared without a type
  const char* default_value;
  const char* description;
};

struct ExpectedNode {
  const char* plugin;
  const char* id;
  BT::NodeType type;
  std::vector<ExpectedPort> ports;
};

template <typename T>
std::type_index portType() {
  return std::type_index(typeid(T));
}

inline void expectPort(const BT::PortInfo& info, const ExpectedPort& port) {
  EXPECT_EQ(info.direction(), port.direction);
  if (port.type) {
    ASSERT_NE(info.type(), nullptr);
    EXPECT_EQ(std::type_index(*info.type()), *port.type);
  } else {
    EXPECT_EQ(info.type(), nullptr);
  }
  EXPECT_EQ(info.defaultValue(), port.default_value);
  EXPECT_EQ(info.description(), port.description);
}

// Loads the plugin into a fresh factory (found through LD_LIBRARY_PATH) and compares.
inline void expectPluginRegistersExactly(const ExpectedNode& expected) {
  SCOPED_TRACE(expected.id);
  BT::BehaviorTreeFactory factory;
  const std::set<std::string> builtins = factory.builtinNodes();
  factory.registerFromPlugin(std::string("lib") + expected.plugin + ".so");
  std::set<std::string> registered;
  for (const auto& [id, manifest] : factory.manifests()) {
    if (builtins.count(id) == 0) registered.insert(id);
  }
  ASSERT_EQ(registered, std::set<std::string>{expected.id});
  const BT::TreeNodeManifest& manifest = factory.manifests().at(expected.id);
  EXPECT_EQ(manifest.type, expected.type);

  std::set<std::string> expected_names;
  for (const ExpectedPort& port : expected.ports) {
    SCOPED_TRACE(port.name);
    expected_names.insert(port.name);
    const auto found = manifest.ports.find(port.name);
    ASSERT_NE(found, manifest.ports.end());
    expectPort(found->second, port);
  }
  std::set<std::string> registered_ports;
  for (const auto& [name, info] : manifest.ports)
    registered_ports.insert(name);
  EXPECT_EQ(registered_ports, expected_names);
}

}  // namespace velmora::testing
