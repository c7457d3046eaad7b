// Time of one tickRoot over a generated tree of about 1000 nodes: nested
// Sequence / Fallback / ReactiveSequence controls whose leaves read and write
// blackboard ports. Also counts heap allocations per tick (expected: 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "behaviortree_cpp_v3/bt_factory.h"

namespace {

std::atomic<long> allocation_count{0};

}  // namespace

void* operator new(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

// GCC does not see that these pair with the operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

// - Reads `in` (int), writes in + 1 to `out`; SUCCESS.
class Increment : public BT::SyncActionNode {
 public:
  Increment(const std::string& name, const BT::NodeConfiguration& config)
      : BT::SyncActionNode(name, config) {}

  static BT::PortsList providedPorts() {
    return {BT::InputPort<int>("in"), BT::OutputPort<int>("out")};
  }

 private:
  BT::NodeStatus tick() override {
    int value = 0;
    getInput("in", value);
    setOutput("out", value + 1);
    return BT::NodeStatus::SUCCESS;
  }
};

// - Reads `in` (int); FAILURE, so that a Fallback goes on to its next child.
class CheckFails : public BT::ConditionNode {
 public:
  CheckFails(const std::string& name, const BT::NodeConfiguration& config)
      : BT::ConditionNode(name, config) {}

  static BT::PortsList providedPorts() { return {BT::InputPort<int>("in")}; }

 private:
  BT::NodeStatus tick() override {
    int value = 0;
    getInput("in", value);
    return BT::NodeStatus::FAILURE;
  }
};

// Every control has ten children; in a Fallback all but the last fail, so
// every node is ticked on every tick. 1 + 10 + 100 controls, 900 leaves.
class TreeWriter {
 public:
  std::string write(int depth) {
    xml_ << "<root><BehaviorTree>";
    writeControl(depth, 0);
    xml_ << "</BehaviorTree></root>";
    return xml_.str();
  }

  int nodes() const { return nodes_; }

 private:
  static constexpr int kChildren = 10;

  void writeControl(int depth, int index) {
    static const char* const kControls[] = {"Sequence", "Fallback", "ReactiveSequence"};
    const char* control = kControls[index % 3];
    const bool fallback = index % 3 == 1;
    ++nodes_;
    xml_ << "<" << control << ">";
    for (int child = 0; child < kChildren; ++child) {
      if (depth > 1) {
        writeControl(depth - 1, child);
      } else {
        writeLeaf(fallback && child + 1 < kChildren);
      }
    }
    xml_ << "</" << control << ">";
  }

  void writeLeaf(bool fails) {
    const int key = nodes_++ % 50;
    if (fails) {
      xml_ << "<CheckFails in=\"{k" << key << "}\"/>";
    } else {
      xml_ << "<Increment in=\"{k" << key << "}\" out=\"{k" << key << "}\"/>";
    }
  }

  std::ostringstream xml_;
  int nodes_ = 0;
};

void BM_TickGeneratedTree(benchmark::State& state) {
  BT::BehaviorTreeFactory factory;
  factory.registerNodeType<Increment>("Increment");
  factory.registerNodeType<CheckFails>("CheckFails");
  TreeWriter writer;
  const std::string xml = writer.write(3);
  auto blackboard = BT::Blackboard::create();
  for (int key = 0; key < 50; ++key) {
    blackboard->set("k" + std::to_string(key), 0);
  }
  BT::Tree tree = factory.createTreeFromText(xml, blackboard);
  tree.tickRoot();  // first tick outside the measurement

  const long allocations_before = allocation_count.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.tickRoot());
  }
  const long allocations = allocation_count.load() - allocations_before;
  state.counters["nodes"] = static_cast<double>(tree.nodes.size());
  state.counters["allocs_per_tick"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_TickGeneratedTree)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
