// Blackboard rules and port reads/writes, through trees built from XML.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace {

// Gives the what() text of any thrown std::exception, or empty text when nothing was thrown.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// An absent key throws RuntimeError naming the key. The two-argument get returns false instead and
// leaves its destination at 5. Once the entry exists but holds no value, the error comes from the
// empty Any, so the message tells which case happened.
TEST(Blackboard, MissingKeyAndEmptyEntryHaveDistinctErrors) {
  auto blackboard = BT::Blackboard::create();
  EXPECT_EQ(errorOf([&] { blackboard->get<int>("speed"); }),
            "Blackboard::get() error. Missing key [speed]");
  EXPECT_THROW(blackboard->get<int>("speed"), BT::RuntimeError);
  int untouched = 5;
  EXPECT_FALSE(blackboard->get("speed", untouched));
  EXPECT_EQ(untouched, 5);

  blackboard->createEntry("speed", BT::PortInfo(BT::PortDirection::INPUT, typeid(int), {}));
  EXPECT_EQ(errorOf([&] { blackboard->get<int>("speed"); }),
            "Any::cast failed because it is empty");
}

TEST(Blackboard, TypeOfAnEntryCannotChange) {
  auto blackboard = BT::Blackboard::create();
  blackboard->set("count", 3);
  testing::internal::CaptureStdout();
  // The first set typed the entry as int, so writing a long throws. That set also prints the entry
  // to stdout, which is captured to check the exact line.
  EXPECT_EQ(errorOf([&] { blackboard->set("count", 3L); }),
            "Blackboard::set() failed: once declared, the type of a port shall not change. "
            "Declared type [int] != current type [long]");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "count (int) -> full\n");
  testing::internal::CaptureStdout();
  // Typed by a set, not by a port: there is no converter for text.
  EXPECT_THROW(blackboard->set("count", std::string("4")), BT::LogicError);
  testing::internal::GetCapturedStdout();
  // The refused writes left the first value in place.
  EXPECT_EQ(blackboard->get<int>("count"), 3);

  // Text entries are untyped: anything may follow.
  blackboard->set("text", std::string("a"));
  blackboard->set("text", 2.5);
  EXPECT_EQ(blackboard->get<double>("text"), 2.5);

  // Declaring an existing key again with a different type throws, naming both types.
  blackboard->createEntry("limit", BT::PortInfo(BT::PortDirection::INPUT, typeid(double), {}));
  EXPECT_EQ(errorOf([&] {
              blackboard->createEntry("limit",
                                      BT::PortInfo(BT::PortDirection::INPUT, typeid(int), {}));
            }),
            "Blackboard: once declared, the type of a port shall not change. Previously "
            "declared type [double] != new type [int]");
}

// An entry typed by a port parses text written into it with that type's conversion, so "12"
// becomes 12. Text that fails to parse throws the standard exception (what() is stoi) and keeps
// the old value of 12.
TEST(Blackboard, TextWrittenIntoAPortTypedEntryIsParsed) {
  auto blackboard = BT::Blackboard::create();
  blackboard->createEntry("retries", BT::InputPort<int>("retries").second);
  blackboard->set("retries", std::string("12"));
  EXPECT_EQ(blackboard->get<int>("retries"), 12);
  EXPECT_EQ(errorOf([&] { blackboard->set("retries", std::string("many")); }), "stoi");
  EXPECT_EQ(blackboard->get<int>("retries"), 12);
}

// A child blackboard reaches a parent key only under a remapped name; reading any other key misses
// with RuntimeError. Writes through the remapped name land in the parent, while a write to any
// other key creates a local entry the parent never sees. With auto remapping on, an unmapped key
// such as other is read from the parent.
TEST(Blackboard, ChildSeesTheParentOnlyThroughRemapping) {
  auto parent = BT::Blackboard::create();
  parent->set("goal", 1);
  parent->set("other", 2);
  auto child = BT::Blackboard::create(parent);
  child->addSubtreeRemapping("target", "goal");

  EXPECT_EQ(child->get<int>("target"), 1);
  EXPECT_THROW(child->get<int>("other"), BT::RuntimeError);
  child->set("target", 10);
  EXPECT_EQ(parent->get<int>("goal"), 10);
  // An unremapped write stays local.
  child->set("other", 20);
  EXPECT_EQ(parent->get<int>("other"), 2);

  child->set("fresh", 5);
  EXPECT_THROW(parent->get<int>("fresh"), BT::RuntimeError);
  auto automatic = BT::Blackboard::create(parent);
  automatic->enableAutoRemapping(true);
  EXPECT_EQ(automatic->get<int>("other"), 2);
}

// A node with one port of each kind that the system uses.
class PortsNode : public BT::SyncActionNode {
 public:
  PortsNode(const std::string& name, const BT::NodeConfiguration& config)
      : BT::SyncActionNode(name, config) {}

  // The timeout port has a duration type with no text conversion, so a literal given for it can
  // never be read. tick always succeeds because the tests call getInput and setOutput directly.
  static BT::PortsList providedPorts() {
    return {BT::InputPort<int>("number"),
            BT::InputPort<int>("with_default", 7, "seven unless given"),
            BT::InputPort<std::string>("text"),
            BT::InputPort<bool>("flag"),
            BT::InputPort<std::chrono::milliseconds>("timeout"),
            BT::InputPort("anything"),
            BT::OutputPort<int>("result"),
            BT::BidirectionalPort<int>("counter")};
  }

  BT::NodeStatus tick() override { return BT::NodeStatus::SUCCESS; }
};

class PortsFixture : public testing::Test {
 protected:
  PortsFixture() { factory.registerNodeType<PortsNode>("Ports"); }

  // Every call builds a new tree whose root is one Ports node, reusing the fixture's blackboard.
  // The assignment destroys the previous tree, so a reference returned earlier is valid only until
  // the next build.
  PortsNode& build(const std::string& attributes) {
    tree = factory.createTreeFromText(
        "<root><BehaviorTree><Ports " + attributes + "/></BehaviorTree></root>", blackboard);
    return dynamic_cast<PortsNode&>(*tree.rootNode());
  }

  BT::BehaviorTreeFactory factory;
  BT::Blackboard::Ptr blackboard = BT::Blackboard::create();
  BT::Tree tree;
};

// A {key} attribute reads that entry, a plain attribute is parsed as a literal, and "=" binds the
// port to the entry with its own name. Reads convert on the way out: text "17" parses to int, the
// int entry 42 reads as text "42", and the literal " 12abc" parses to 12. with_default gives its
// declared 7 when the XML omits it.
TEST_F(PortsFixture, ReadsLiteralsDefaultsAndEntries) {
  blackboard->set("text_entry", std::string("17"));
  blackboard->set("int_entry", 42);
  PortsNode& node = build(
      R"(number="{text_entry}" anything="{int_entry}" flag="True" text=" 12abc" counter="=")");
  // This is set after the build, which works because ports read the blackboard on each getInput,
  // not at creation.
  blackboard->set("counter", 3);

  EXPECT_EQ(node.getInput<int>("number").value(), 17);
  EXPECT_EQ(node.getInput<std::string>("anything").value(), "42");
  EXPECT_EQ(node.getInput<double>("number").value(), 17.0);
  EXPECT_TRUE(node.getInput<bool>("flag").value());
  EXPECT_EQ(node.getInput<int>("text").value(), 12);
  EXPECT_EQ(node.getInput<unsigned>("with_default").value(), 7u);
  EXPECT_EQ(node.getInput<int>("counter").value(), 3);
}

TEST_F(PortsFixture, FailedReadsReturnTheReasonAndLeaveTheDestination) {
  blackboard->set("negative", -3);
  testing::internal::CaptureStderr();
  // Stderr is captured because reading the timeout literal prints the missing-specialization
  // notice.
  PortsNode& node = build(R"(number="{negative}" text="{never_written}" flag="yes" timeout="100")");
  struct Case {
    const char* port;
    std::function<BT::Result(int&)> read;
    std::string error;
  };
  // result is an output, so it is no input port. text is bound to a key that tree creation
  // declared but never filled. number holds -3 but is read as unsigned.
  const std::vector<Case> cases = {
      {"omitted port", [&](int& out) { return node.getInput("result", out); },
       "getInput() failed because NodeConfiguration::input_ports does not contain the key: "
       "[result]"},
      {"bound, never written", [&](int& out) { return node.getInput("text", out); },
       "getInput() failed because the port [text] remapped to BB [never_written] was "
       "found,but its content was not initialized correctly"},
      {"negative into unsigned",
       [&](int& out) {
         unsigned value = 0;
         auto result = node.getInput("number", value);
         out = static_cast<int>(value);
         return result;
       },
       "Value is negative and can't be converted to signed"},
      {"bad bool literal",
       [&](int&) {
         bool value = false;
         return node.getInput("flag", value);
       },
       "convertFromString(): invalid bool conversion"},
      {"literal without text conversion",
       [&](int&) {
         // The destination starts at 5 and must still be 5 after the failed parse.
         std::chrono::milliseconds value{5};
         auto result = node.getInput("timeout", value);
         EXPECT_EQ(value.count(), 5);
         return result;
       },
       "You didn't implement the template specialization of convertFromString for this type: "
       "std::chrono::duration<long, std::ratio<1l, 1000l> >"},
  };
  // Every read must fail with its exact reason. The destination may stay 99, or become 0, because
  // the unsigned case copies back its local, which starts at 0.
  for (const Case& c : cases) {
    int destination = 99;
    const BT::Result result = c.read(destination);
    ASSERT_FALSE(result) << c.port;
    EXPECT_EQ(result.error(), c.error) << c.port;
    EXPECT_TRUE(destination == 99 || destination == 0) << c.port;
  }
  testing::internal::GetCapturedStderr();
}

// Clearing the blackboard after creation removes the declared entry, which gives the not-found
// message. A node built by hand from a fresh NodeConfiguration has no blackboard, so both getInput
// and setOutput on a {x} port fail with their own invalid-BB messages.
TEST_F(PortsFixture, PortWithoutBlackboardEntryOrBlackboard) {
  PortsNode& node = build(R"(number="{bound}")");
  blackboard->clear();
  EXPECT_EQ(node.getInput<int>("number").error(),
            "getInput() failed because it was unable to find the port [number] remapped to BB "
            "[bound]");

  PortsNode detached("detached", [] {
    BT::NodeConfiguration config;
    config.input_ports["number"] = "{x}";
    config.output_ports["result"] = "{x}";
    return config;
  }());
  EXPECT_EQ(detached.getInput<int>("number").error(),
            "getInput() trying to access a Blackboard(BB) entry, but BB is invalid");
  EXPECT_EQ(detached.setOutput("result", 1).error(),
            "setOutput() failed: trying to access a Blackboard(BB) entry, but BB is invalid");
}

// Writing to an output the XML did not bind fails and creates no entry. A bound output writes
// {answer}, and an attribute without braces, like counter's, is used as the key name itself.
TEST_F(PortsFixture, OutputsWriteTheBoundEntryOrNothing) {
  PortsNode& unbound = build("");
  const BT::Result unbound_write = unbound.setOutput("result", 5);
  ASSERT_FALSE(unbound_write);
  EXPECT_EQ(unbound_write.error(),
            "setOutput() failed: NodeConfiguration::output_ports does not contain the key: "
            "[result]");
  EXPECT_TRUE(blackboard->getKeys().empty());

  PortsNode& bound = build(R"(result="{answer}" counter="literal_key")");
  ASSERT_TRUE(bound.setOutput("result", 5));
  EXPECT_EQ(blackboard->get<int>("answer"), 5);
  ASSERT_TRUE(bound.setOutput("counter", 6));
  EXPECT_EQ(blackboard->get<int>("literal_key"), 6);
  // The entry was declared int by the port: a long is refused.
  testing::internal::CaptureStdout();
  EXPECT_THROW(bound.setOutput("result", 5L), BT::LogicError);
  testing::internal::GetCapturedStdout();
}

// Building declares every {key} a port binds, typed by that port: n is int, while free, bound to
// the untyped port, gets a null type. Declared entries hold no value yet. A key no port binds is
// never created.
TEST_F(PortsFixture, TreeCreationDeclaresEveryBoundEntry) {
  build(R"(number="{n}" anything="{free}")");
  EXPECT_EQ(errorOf([&] { blackboard->get<int>("n"); }), "Any::cast failed because it is empty");
  EXPECT_EQ(*blackboard->portInfo("n")->type(), typeid(int));
  EXPECT_EQ(blackboard->portInfo("free")->type(), nullptr);
  EXPECT_EQ(errorOf([&] { blackboard->get<int>("unbound"); }),
            "Blackboard::get() error. Missing key [unbound]");
}

// A preset entry's type must match the port bound to it, or tree creation throws and prints to
// stdout. A text entry binds to any port and is parsed on read, so "5" reads as 5.
TEST_F(PortsFixture, PresetEntryOfAnotherTypeFailsTreeCreation) {
  blackboard->set("shared", 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(errorOf([&] { build(R"(text="{shared}")"); }),
            "The creation of the tree failed because the port [shared] was initially created "
            "with type [int] and, later type [std::string] was used somewhere else.");
  testing::internal::GetCapturedStdout();
  // The same type, or a text entry, binds fine.
  EXPECT_NO_THROW(build(R"(number="{shared}")"));
  blackboard->set("words", std::string("5"));
  EXPECT_EQ(build(R"(number="{words}")").getInput<int>("number").value(), 5);
}

// Every XML attribute other than name must be a declared port. The message quotes the attribute
// and the node's ID and name.
TEST_F(PortsFixture, UndeclaredAttributeIsRejected) {
  EXPECT_EQ(errorOf([&] { build(R"(name="n1" speed="1")"); }),
            "Possible typo? In the XML, you tried to remap port \"speed\" in node [Ports / n1], "
            "but the manifest of this node does not contain a port with this name.");
}

// Records which constructor the builder chose.
class TwoConstructors : public BT::SyncActionNode {
 public:
  explicit TwoConstructors(const std::string& name)
      : BT::SyncActionNode(name, {}), used_config(false) {}
  TwoConstructors(const std::string& name, const BT::NodeConfiguration& config)
      : BT::SyncActionNode(name, config), used_config(true) {}

  static BT::PortsList providedPorts() { return {BT::InputPort<int>("value")}; }
  BT::NodeStatus tick() override { return BT::NodeStatus::SUCCESS; }

  const bool used_config;
};

// The builder picks the name-only constructor when the configuration binds no port, even though
// that configuration carries a blackboard; the node then has no blackboard at all. One bound
// output port is enough to select the two-argument constructor. Registering the type puts its
// providedPorts into the factory manifest as an ACTION.
TEST(CreateBuilder, UsesTheNameOnlyConstructorWhenNoPortIsBound) {
  const BT::NodeBuilder builder = BT::CreateBuilder<TwoConstructors>();
  BT::NodeConfiguration empty;
  empty.blackboard = BT::Blackboard::create();
  BT::NodeConfiguration with_output;
  with_output.output_ports["value"] = "{x}";

  auto plain = builder("a", empty);
  auto configured = builder("b", with_output);
  EXPECT_FALSE(dynamic_cast<TwoConstructors&>(*plain).used_config);
  EXPECT_EQ(plain->config().blackboard, nullptr);
  EXPECT_TRUE(dynamic_cast<TwoConstructors&>(*configured).used_config);

  BT::BehaviorTreeFactory factory;
  factory.registerNodeType<TwoConstructors>("Two");
  const BT::TreeNodeManifest& manifest = factory.manifests().at("Two");
  EXPECT_EQ(manifest.type, BT::NodeType::ACTION);
  EXPECT_EQ(manifest.ports.count("value"), 1u);
}

}  // namespace
