// Where velmora_navigator finds the tree it runs when no --tree is given: the one installed
// with it. A --tree goes to the engine as given (a relative one is read from the working
// directory).
#pragma once

#include <string>

namespace velmora::demo {

// The program's own file: /proc/self/exe, else `argv0` as started.
std::string ownProgramFile(const char* argv0);

// navigate.xml among the example trees installed with the program. The install puts them at a
// fixed place relative to the program (share/velmora_behavior_tree/trees, the package's share
// folder), and the build tree mirrors that place, so a prefix moved or copied to another
// machine keeps its default and no program names the source tree.
std::string defaultTreeFile(const std::string& program_file);

}  // namespace velmora::demo
