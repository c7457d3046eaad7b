// Reading command-line values: both example programs take numbers and lists the same way and
// say the same about bad ones.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "robot_limits.hpp"

namespace velmora::demo {

// "a,b," -> {"a", "b", ""}: an empty last piece is kept, so that it can be reported.
std::vector<std::string> split(const std::string& text, char separator);

// "a, b, c"
std::string joined(const std::vector<std::string>& names);

// The whole text must be a number in `range`: "1.5m" or "" is an error, not 1.5 or 0.
double parseNumber(const std::string& text, const std::string& what, const NumberRange& range);

// A closed range of whole numbers.
struct WholeRange {
  long low;
  long high;

  // "0 to 100000": how --help and the refusals say the range.
  std::string text() const { return std::to_string(low) + " to " + std::to_string(high); }
};

long parseInteger(const std::string& text, const std::string& what, const WholeRange& range);

// How each option of a program acts on its options: flags take no value, the others one.
template <typename Options>
struct OptionTable {
  std::map<std::string, std::function<void(Options&)>> flags;
  std::map<std::string, std::function<void(Options&, const std::string&)>> values;
};

// Applies `arguments` (argv[1..]) to `options` and returns the options given (not their values);
// throws std::invalid_argument naming the bad option.
template <typename Options>
std::set<std::string> applyOptions(const OptionTable<Options>& table,
                                   const std::vector<std::string>& arguments, Options& options) {
  std::set<std::string> given;
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (const auto flag = table.flags.find(argument); flag != table.flags.end()) {
      flag->second(options);
    } else if (const auto value = table.values.find(argument); value != table.values.end()) {
      if (index + 1 == arguments.size()) {
        throw std::invalid_argument(argument + ": a value is missing");
      }
      value->second(options, arguments[++index]);
    } else {
      throw std::invalid_argument("unknown option '" + argument + "' (see --help)");
    }
    given.insert(argument);
  }
  return given;
}

}  // namespace velmora::demo
