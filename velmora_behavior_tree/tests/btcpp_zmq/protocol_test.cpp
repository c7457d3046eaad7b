// What a Groot client sees on the two ports of the monitor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "behaviortree_cpp_v3/loggers/bt_zmq_publisher.h"
#include "groot_client.hpp"

namespace {

using BT::NodeStatus;
using groot_test::NodeState;
using groot_test::Transition;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Picks two ports per test but does not start the publisher, so each test chooses the rate and
// whether the tree has already been ticked when monitoring begins.
class GrootProtocolTest : public ::testing::Test {
 protected:
  GrootProtocolTest() {
    const auto ports = groot_test::freeTcpPorts(2);
    publisher_port_ = ports[0];
    server_port_ = ports[1];
  }

  // The publisher watches monitored_.tree, so it must be destroyed before the fixture's tree.
  std::unique_ptr<BT::PublisherZMQ> startPublisher(unsigned max_msg_per_second) {
    return std::make_unique<BT::PublisherZMQ>(monitored_.tree, max_msg_per_second, publisher_port_,
                                              server_port_);
  }

  // Pairs statuses with the nodes in the order root, greet, invert, step, the depth-first order of
  // kTreeXml in which snapshots list them. At most four statuses may be passed.
  std::vector<NodeState> statesInVisitorOrder(const std::vector<NodeStatus>& statuses) const {
    const char* names[] = {"root", "greet", "invert", "step"};
    std::vector<NodeState> states;
    for (size_t i = 0; i < statuses.size(); ++i) {
      states.push_back({monitored_.uid(names[i]), statuses[i]});
    }
    return states;
  }

  groot_test::MonitoredTree monitored_;
  // Declared after monitored_, and the derived fixture's sockets are members of the derived class,
  // so they are destroyed before this context.
  zmq::context_t context_{1};
  unsigned publisher_port_ = 0;
  unsigned server_port_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Tree description on the server port

std::vector<std::string> names(const std::vector<groot_test::DescribedRemap>& remaps, size_t first,
                               size_t last) {
  // Port names of remaps[first, last), half-open; the bounds must lie within the vector.
  std::vector<std::string> result;
  for (size_t i = first; i < last; ++i)
    result.push_back(remaps[i].port_name);
  return result;
}

using PortModelRow = std::tuple<std::string, BT::PortDirection, std::string, std::string>;

// Whole rows as tuples, so that one matcher compares name, direction, type and description
// together.
std::vector<PortModelRow> portRows(const groot_test::DescribedModel& model) {
  std::vector<PortModelRow> rows;
  for (const auto& port : model.ports) {
    rows.emplace_back(port.port_name, port.direction, port.type_info, port.description);
  }
  return rows;
}

// Returns nullptr when no model has that name. The pointer refers into description and is valid
// only while it lives.
const groot_test::DescribedModel* findModel(const groot_test::TreeDescription& description,
                                            const std::string& registration_name) {
  for (const auto& model : description.node_models) {
    if (model.registration_name == registration_name) return &model;
  }
  return nullptr;
}

TEST_F(GrootProtocolTest, EveryRequestIsAnsweredWithTheTreeAsItWasAtConstruction) {
  // Leaves root, invert and step RUNNING and greet SUCCESS, the statuses the description is
  // expected to carry.
  ASSERT_EQ(monitored_.tick("RUNNING"), NodeStatus::RUNNING);
  const auto publisher = startPublisher(25);
  // step now fails, so the inverter and root succeed; the description must still show the RUNNING
  // statuses from before.
  ASSERT_EQ(monitored_.tick("FAILURE"), NodeStatus::SUCCESS);  // later statuses are not described

  zmq::socket_t client(context_, zmq::socket_type::req);
  // With linger 0, closing the client does not wait on unsent requests when the context is
  // destroyed.
  client.set(zmq::sockopt::linger, 0);
  client.connect(groot_test::loopback(server_port_));
  // Copied out of the messages, which the next receive may reuse.
  std::vector<std::vector<uint8_t>> replies;
  // A REQ socket must alternate send and receive, so each request waits for its reply before the
  // next is sent.
  for (int request = 0; request < 2; ++request) {
    ASSERT_TRUE(client.send(zmq::str_buffer("tree?"), zmq::send_flags::none));
    auto reply = groot_test::receive(client, groot_test::kReplyTimeout);
    ASSERT_TRUE(reply) << "no answer to request " << request;
    replies.emplace_back(reply->data<uint8_t>(), reply->data<uint8_t>() + reply->size());
  }
  // Byte-identical replies, even though the tree was ticked between construction and the requests.
  ASSERT_EQ(replies[0], replies[1]);

  groot_test::TreeDescription description;
  ASSERT_NO_THROW(description = groot_test::decodeTreeDescription(replies[0]));
  EXPECT_EQ(description.root_uid, monitored_.uid("root"));

  struct ExpectedNode {
    std::string name;
    std::string registration;
    NodeStatus status;
    std::vector<std::string> children;
  };
  // Compared by position: the i-th described node must be the i-th entry here.
  const std::vector<ExpectedNode> expected_nodes = {
      {"root", "Sequence", NodeStatus::RUNNING, {"greet", "invert"}},
      {"greet", "Say", NodeStatus::SUCCESS, {}},
      {"invert", "Inverter", NodeStatus::RUNNING, {"step"}},
      {"step", "Step", NodeStatus::RUNNING, {}},
  };
  ASSERT_EQ(description.nodes.size(), expected_nodes.size());
  for (size_t i = 0; i < expected_nodes.size(); ++i) {
    const auto& expected = expected_nodes[i];
    const auto& node = description.nodes[i];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(node.uid, monitored_.uid(expected.name));
    EXPECT_EQ(node.instance_name, expected.name);
    EXPECT_EQ(node.registration_name, expected.registration);
    EXPECT_EQ(node.status, expected.status);
    std::vector<uint16_t> expected_children;
    for (const auto& child : expected.children)
      expected_children.push_back(monitored_.uid(child));
    EXPECT_THAT(node.children_uid, ElementsAreArray(expected_children));
  }

  // Inputs first, then outputs; the INOUT port "count" is in both.
  const auto& greet_remaps = description.nodes[1].port_remaps;
  // Three inputs ("message", "mood", "count") then two outputs ("reply", "count"); the order
  // within each group is not checked.
  ASSERT_EQ(greet_remaps.size(), 5u);
  EXPECT_THAT(names(greet_remaps, 0, 3), UnorderedElementsAre("message", "mood", "count"));
  EXPECT_THAT(names(greet_remaps, 3, 5), UnorderedElementsAre("reply", "count"));
  // A multimap, because "count" appears once as an input and once as an output.
  std::multimap<std::string, std::string> greet_pairs;
  for (const auto& remap : greet_remaps) {
    greet_pairs.emplace(remap.port_name, remap.remap);
  }
  EXPECT_THAT(greet_pairs, UnorderedElementsAre(Pair("message", "hello"), Pair("mood", "calm"),
                                                Pair("count", "{count}"), Pair("count", "{count}"),
                                                Pair("reply", "{answer}")));
  const auto& step_remaps = description.nodes[3].port_remaps;
  ASSERT_EQ(step_remaps.size(), 1u);
  EXPECT_EQ(step_remaps[0].port_name, "result");
  EXPECT_EQ(step_remaps[0].remap, "{result}");
  // The Sequence declares no ports.
  EXPECT_THAT(description.nodes[0].port_remaps, IsEmpty());

  // Every registered type, built-ins included.
  std::set<std::string> model_names;
  for (const auto& model : description.node_models) {
    model_names.insert(model.registration_name);
  }
  std::set<std::string> manifest_names;
  for (const auto& [id, manifest] : monitored_.tree.manifests)
    manifest_names.insert(id);
  EXPECT_EQ(model_names, manifest_names);
  // The size check catches duplicate models, which the set comparison above would collapse.
  EXPECT_EQ(description.node_models.size(), monitored_.tree.manifests.size());

  using Direction = BT::PortDirection;
  const auto* say = findModel(description, "Say");
  ASSERT_NE(say, nullptr);
  EXPECT_EQ(say->type, BT::NodeType::ACTION);
  EXPECT_THAT(
      portRows(*say),
      UnorderedElementsAre(PortModelRow{"message", Direction::INPUT, "std::string", "text to say"},
                           PortModelRow{"reply", Direction::OUTPUT, "int", "length of the text"},
                           PortModelRow{"count", Direction::INOUT, "int", "times said"},
                           PortModelRow{"mood", Direction::INPUT, "void", "how to say it"}));
  const auto* step = findModel(description, "Step");
  ASSERT_NE(step, nullptr);
  EXPECT_THAT(portRows(*step),
              UnorderedElementsAre(PortModelRow{"result", Direction::INPUT, "std::string", ""}));
  // AlwaysSuccess is not used in kTreeXml, so finding it shows that models cover registered types,
  // not only the ones in the tree.
  const std::pair<const char*, BT::NodeType> builtin_types[] = {
      {"Sequence", BT::NodeType::CONTROL},
      {"Inverter", BT::NodeType::DECORATOR},
      {"AlwaysSuccess", BT::NodeType::ACTION}};
  for (const auto& [name, type] : builtin_types) {
    const auto* model = findModel(description, name);
    ASSERT_NE(model, nullptr) << name;
    EXPECT_EQ(model->type, type) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Status changes on the publisher port

// What the tree's own status-change signal reported, in the form the monitor sends it.
class TransitionRecorder {
 public:
  // Subscribes to every node of the tree. The lock guards recorded_ between the callbacks and
  // take().
  explicit TransitionRecorder(const BT::Tree& tree) {
    for (const auto& node : tree.nodes) {
      subscriptions_.push_back(node->subscribeToStatusChange([this](BT::TimePoint when,
                                                                    const BT::TreeNode& changed,
                                                                    NodeStatus prev,
                                                                    NodeStatus status) {
        // The time is split as on the wire; for example, 12345678 µs since the epoch gives 12 s
        // and 345678 µs.
        const auto usec =
            std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
        std::lock_guard<std::mutex> lock(mutex_);
        recorded_.push_back({static_cast<uint32_t>(usec / 1000000),
                             static_cast<uint32_t>(usec % 1000000), changed.UID(), prev, status});
      }));
    }
  }

  // Returns everything recorded so far and leaves the record empty, so each call sees only the
  // changes since the previous one.
  std::vector<Transition> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(recorded_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Transition> recorded_;
  // The callbacks stay registered only while these handles are held, so the recorder must outlive
  // the ticks it watches.
  std::vector<BT::TreeNode::StatusChangeSubscriber> subscriptions_;
};

class GrootPublisherTest : public GrootProtocolTest {
 protected:
  // 5 messages a second: every tick of the test lies well inside one throttling window.
  static constexpr unsigned kMaxMessagesPerSecond = 5;
  // 1000 / 5 = 200 ms.
  static constexpr std::chrono::milliseconds kInterval{1000 / kMaxMessagesPerSecond};

  // recorder_ is built with the fixture, before SetUp, so it also records the warm-up ticks of
  // waitUntilSubscribed(), which then discards them.
  void SetUp() override {
    publisher_ = startPublisher(kMaxMessagesPerSecond);
    subscriber_.set(zmq::sockopt::linger, 0);
    // An empty prefix subscribes to every message.
    subscriber_.set(zmq::sockopt::subscribe, "");
    subscriber_.connect(groot_test::loopback(publisher_port_));
    waitUntilSubscribed();
  }

  // A subscription becomes effective some time after connecting and earlier messages are
  // dropped: tick until one arrives, then let the messages of those ticks run out.
  void waitUntilSubscribed() {
    const auto deadline = std::chrono::steady_clock::now() + groot_test::kReplyTimeout;
    bool subscribed = false;
    // Each round ticks once and waits up to 400 ms for a message, until kReplyTimeout runs out.
    while (!subscribed && std::chrono::steady_clock::now() < deadline) {
      monitored_.tick("SUCCESS");
      subscribed = groot_test::receive(subscriber_, 2 * kInterval).has_value();
    }
    ASSERT_TRUE(subscribed) << "no status message reached the subscriber";
    // Drains until a full second passes without a message, so throttled leftovers of the warm-up
    // ticks cannot reach the test.
    while (groot_test::receive(subscriber_, 5 * kInterval)) {
    }
    recorder_.take();
  }

  // Throws instead of asserting, because gtest's ASSERT macros can only be used in functions that
  // return void.
  groot_test::StatusMessage nextMessage() {
    auto message = groot_test::receive(subscriber_, groot_test::kReplyTimeout);
    if (!message) throw std::runtime_error("no status message");
    return groot_test::decodeStatusMessage(*message);
  }

  // A member of the derived fixture, so it is destroyed before the base class's monitored_ and
  // context_.
  std::unique_ptr<BT::PublisherZMQ> publisher_;
  zmq::socket_t subscriber_{context_, zmq::socket_type::sub};
  TransitionRecorder recorder_{monitored_.tree};
};

TEST_F(GrootPublisherTest, EachTickArrivesAsOneMessageOverThePreviousSnapshot) {
  // The warm-up tick ends in FAILURE, which leaves every node IDLE before the test's first tick.
  const auto all_idle = statesInVisitorOrder(
      {NodeStatus::IDLE, NodeStatus::IDLE, NodeStatus::IDLE, NodeStatus::IDLE});

  ASSERT_EQ(monitored_.tick("RUNNING"), NodeStatus::RUNNING);
  const auto first_tick = recorder_.take();
  ASSERT_EQ(first_tick.size(), 4u);  // root, greet, step and invert leave IDLE
  const auto first = nextMessage();
  // A snapshot shows the statuses before the message's transitions, here the IDLE state left by
  // the warm-up.
  EXPECT_EQ(first.snapshot, all_idle);
  EXPECT_EQ(first.transitions, first_tick);

  ASSERT_EQ(monitored_.tick("FAILURE"), NodeStatus::SUCCESS);
  const auto second_tick = recorder_.take();
  const auto second = nextMessage();
  // The second snapshot is the state left by the first tick: root, invert and step RUNNING, greet
  // SUCCESS.
  EXPECT_EQ(second.snapshot, statesInVisitorOrder({NodeStatus::RUNNING, NodeStatus::SUCCESS,
                                                   NodeStatus::RUNNING, NodeStatus::RUNNING}));
  EXPECT_EQ(second.transitions, second_tick);
}

TEST_F(GrootPublisherTest, DestroyingThePublisherSendsWhatIsStillBuffered) {
  ASSERT_EQ(monitored_.tick("RUNNING"), NodeStatus::RUNNING);
  const auto buffered = recorder_.take();
  // The throttling window of the tick has not closed yet, so its transitions are still buffered
  // and only the destructor can send them.
  publisher_.reset();  // well inside the throttling window of the tick

  std::vector<groot_test::StatusMessage> messages;
  std::vector<Transition> received;
  // The buffered transitions may arrive split over several messages, so they are joined before
  // comparison, and collection ends after 2 s of silence.
  while (auto message = groot_test::receive(subscriber_, 10 * kInterval)) {
    messages.push_back(groot_test::decodeStatusMessage(*message));
    received.insert(received.end(), messages.back().transitions.begin(),
                    messages.back().transitions.end());
  }
  EXPECT_EQ(received, buffered);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().snapshot, statesInVisitorOrder({NodeStatus::IDLE, NodeStatus::IDLE,
                                                             NodeStatus::IDLE, NodeStatus::IDLE}));
}

TEST_F(GrootPublisherTest, QuietTreeSendsNothingUntilTheFinalFlush) {
  // Without ticks there are no transitions, so no message arrives within 600 ms.
  EXPECT_FALSE(groot_test::receive(subscriber_, 3 * kInterval));
  publisher_.reset();
  // Destruction still sends one final message, carrying only the all-IDLE snapshot.
  const auto final_message = nextMessage();
  EXPECT_THAT(final_message.transitions, IsEmpty());
  EXPECT_EQ(final_message.snapshot, statesInVisitorOrder({NodeStatus::IDLE, NodeStatus::IDLE,
                                                          NodeStatus::IDLE, NodeStatus::IDLE}));
}

}  // namespace
