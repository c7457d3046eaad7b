// velmora_navigator: runs one behaviour tree against a simulated robot and exits with the
// engine's result code (see --help).
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "navigator.hpp"
#include "navigator_options.hpp"
#include "tree_file.hpp"

int main(int argc, char** argv) {
  using namespace velmora::demo;
  NavigatorOptions options;
  try {
    options = parseNavigatorOptions(std::vector<std::string>(argv + 1, argv + argc),
                                    defaultTreeFile(ownProgramFile(argv[0])));
  } catch (const std::invalid_argument& error) {
    std::cerr << "velmora_navigator: " << error.what() << "\n";
    return kExitCouldNotStart;
  }
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  configureLogging(options);
  try {
    return runNavigator(options);
  } catch (const std::exception& error) {
    std::cerr << "velmora_navigator: " << error.what() << "\n";
    return kExitRunError;
  }
}
