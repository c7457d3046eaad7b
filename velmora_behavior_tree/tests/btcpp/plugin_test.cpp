// Plugins: real shared libraries opened by bare file name.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"
#include "behaviortree_cpp_v3/utils/shared_library.h"

namespace {

// A bare file name with no folder, so the library is found wherever the dynamic loader searches
// rather than by a path.
const std::string kPlugin = BT::SharedLibrary::getOSName("btcpp_test_plugin");

// On this platform getOSName wraps the base name as "lib" + name + ".so", so "plugin_x" becomes
// "libplugin_x.so".
TEST(SharedLibrary, OsNameAddsPrefixAndSuffix) {
  EXPECT_EQ(BT::SharedLibrary::getOSName("plugin_x"), "libplugin_x.so");
  EXPECT_EQ(kPlugin, "libbtcpp_test_plugin.so");
}

// Constructing with a path loads the library at once, and getPath returns that path exactly as it
// was given.
TEST(SharedLibrary, LoadsOnceAndFindsSymbols) {
  BT::SharedLibrary library(kPlugin);
  EXPECT_TRUE(library.isLoaded());
  EXPECT_EQ(library.getPath(), kPlugin);
  EXPECT_TRUE(library.hasSymbol(BT::PLUGIN_SYMBOL));
  EXPECT_FALSE(library.hasSymbol("not_there"));
  // Where hasSymbol only answers false, getSymbol throws RuntimeError naming the missing symbol.
  try {
    library.getSymbol("not_there");
    ADD_FAILURE() << "no exception";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "[SharedLibrary::getSymbol]: can't find symbol not_there");
  }
  // A second load on an object that already holds a library is refused with a RuntimeError
  // carrying the path, instead of replacing the loaded one.
  try {
    library.load(kPlugin);
    ADD_FAILURE() << "no exception";
  } catch (const BT::RuntimeError& error) {
    EXPECT_EQ(error.what(), "Library already loaded: " + kPlugin);
  }
}

TEST(RegisterFromPlugin, RegistersTheNodesAndTheirTextConversions) {
  BT::BehaviorTreeFactory factory;
  factory.registerFromPlugin(kPlugin);
  // ModeCheck came in through the plugin's entry point, so it has a manifest but is absent from
  // builtinNodes, which lists only the factory's own nodes.
  ASSERT_EQ(factory.manifests().count("ModeCheck"), 1u);
  EXPECT_EQ(factory.manifests().at("ModeCheck").type, BT::NodeType::ACTION);
  EXPECT_EQ(factory.builtinNodes().count("ModeCheck"), 0u);

  auto blackboard = BT::Blackboard::create();
  // mode="1" is read through the plugin's convertFromString<Mode>, which converts the text as an
  // int and casts it: 1 gives Clean, so the tick succeeds and echo stores 1.
  BT::Tree tree = factory.createTreeFromText(
      R"(<root><BehaviorTree><ModeCheck mode="1" echo="{echo}"/></BehaviorTree></root>)",
      blackboard);
  EXPECT_EQ(tree.tickRoot(), BT::NodeStatus::SUCCESS);
  EXPECT_EQ(blackboard->get<int>("echo"), 1);

  // Loading the same plugin again registers the same ID again.
  try {
    // The factory keeps its registrations, so running the same entry point twice hits the
    // duplicate-ID check and throws BehaviorTreeException.
    factory.registerFromPlugin(kPlugin);
    ADD_FAILURE() << "no exception";
  } catch (const BT::BehaviorTreeException& error) {
    EXPECT_STREQ(error.what(), "ID [ModeCheck] already registered");
  }
}

TEST(RegisterFromPlugin, MissingLibraryOrEntryPoint) {
  BT::BehaviorTreeFactory factory;
  try {
    // A library that cannot be opened throws RuntimeError, with the loader's own error text after
    // the file name.
    factory.registerFromPlugin("libbtcpp_absent.so");
    ADD_FAILURE() << "no exception";
  } catch (const BT::RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "Could not load library: libbtcpp_absent.so: cannot open shared object file: "
                 "No such file or directory");
  }

  // A library that opens but lacks the entry symbol does not throw: the factory prints an error
  // line to stdout and registers nothing.
  const std::string without_entry =
      BT::SharedLibrary::getOSName("btcpp_test_library_without_entry");
  testing::internal::CaptureStdout();
  EXPECT_NO_THROW(factory.registerFromPlugin(without_entry));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR loading library [" + without_entry +
                "]: can't find symbol [BT_RegisterNodesFromPlugin]\n");
}

TEST(UnregisterBuilder, BuiltinsStay) {
  BT::BehaviorTreeFactory factory;
  // ManualSelector exists only in builds with ncurses (the binary packages have it).
  std::set<std::string> builtins = factory.builtinNodes();
  // Dropped so that the comparison holds whether or not this build has it.
  builtins.erase("ManualSelector");
  std::istringstream expected_ids(
      "Sequence SequenceStar Fallback ReactiveSequence ReactiveFallback IfThenElse WhileDoElse "
      "Parallel Switch2 Switch3 Switch4 Switch5 Switch6 "
      "Inverter ForceSuccess ForceFailure KeepRunningUntilFailure RetryUntilSuccessful Repeat "
      "Timeout Delay BlackboardCheckInt BlackboardCheckDouble BlackboardCheckString "
      "BlackboardCheckBool AlwaysSuccess AlwaysFailure SetBlackboard SubTree SubTreePlus");
  const std::set<std::string> expected_builtins{std::istream_iterator<std::string>(expected_ids),
                                                std::istream_iterator<std::string>()};
  EXPECT_EQ(builtins, expected_builtins);
  // Built-in IDs cannot be removed and throw LogicError; an unknown ID just returns false, while a
  // user-registered one returns true and its manifest disappears.
  EXPECT_THROW(factory.unregisterBuilder("Sequence"), BT::LogicError);
  EXPECT_FALSE(factory.unregisterBuilder("Unknown"));
  factory.registerSimpleCondition("Check", [](BT::TreeNode&) { return BT::NodeStatus::SUCCESS; });
  EXPECT_TRUE(factory.unregisterBuilder("Check"));
  EXPECT_EQ(factory.manifests().count("Check"), 0u);
}

}  // namespace
