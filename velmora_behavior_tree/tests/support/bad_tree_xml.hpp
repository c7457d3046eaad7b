// Tree XML written the way a hand-edited or generated file goes wrong: BehaviorTree.CPP 3.8 builds
// each of these into a tree that crashes, overflows the stack or runs out of memory, so building
// must refuse them. Shared by the engine, bundled-library and navigator suites.
#pragma once

#include <string>

namespace velmora::testing {

inline const std::string kLeafTagNamingDecorator =
    "<root><BehaviorTree><Action ID=\"Inverter\"/></BehaviorTree></root>";
inline const std::string kSelfIncludingTree =
    "<root><BehaviorTree ID=\"A\"><SubTree ID=\"A\"/></BehaviorTree></root>";
inline const std::string kTreesIncludingEachOther =
    "<root main_tree_to_execute=\"A\">\n"
    "  <BehaviorTree ID=\"A\"><Sequence><AlwaysSuccess/><SubTree ID=\"B\"/></Sequence>"
    "</BehaviorTree>\n"
    "  <BehaviorTree ID=\"B\"><SubTree ID=\"A\"/></BehaviorTree>\n"
    "</root>";

// Trees Level0 ... Level<levels>: each but the last holds a Sequence of two SubTrees of the
// next, the last one leaf. Level<k> expands to 4 * 2^(levels - k) - 3 nodes: with 24 levels
// Level0 is 2^26 nodes from a 2.4 kB text, and Level9 is the first one past 65535.
// `main_body` is the main tree's content, which may include any Level.
inline std::string doublingSubtrees(int levels, const std::string& main_body) {
  std::string xml = "<root main_tree_to_execute=\"Main\">\n<BehaviorTree ID=\"Main\">" + main_body +
                    "</BehaviorTree>\n";
  for (int level = 0; level < levels; ++level) {
    const std::string next = "<SubTree ID=\"Level" + std::to_string(level + 1) + "\"/>";
    xml += "<BehaviorTree ID=\"Level" + std::to_string(level) + "\"><Sequence>" + next + next +
           "</Sequence></BehaviorTree>\n";
  }
  return xml + "<BehaviorTree ID=\"Level" + std::to_string(levels) +
         "\"><AlwaysSuccess/></BehaviorTree>\n</root>";
}

inline std::string doublingSubtrees(int levels) {
  return doublingSubtrees(levels, "<SubTree ID=\"Level0\"/>");
}

// Trees T0 ... T<links>, one a line after the root's: each but the last holds a SubTree of
// the next, the last a leaf. T0 nests links + 1 nodes deep.
inline std::string chainedSubtrees(int links) {
  std::string xml = "<root main_tree_to_execute=\"T0\">\n";
  for (int link = 0; link < links; ++link) {
    xml += "<BehaviorTree ID=\"T" + std::to_string(link) + "\"><SubTree ID=\"T" +
           std::to_string(link + 1) + "\"/></BehaviorTree>\n";
  }
  return xml + "<BehaviorTree ID=\"T" + std::to_string(links) +
         "\"><AlwaysSuccess/></BehaviorTree>\n</root>";
}

}  // namespace velmora::testing
