// Fuzz target: every text conversion the system reads port literals and text entries with,
// the library's own and the project's (nav_text_conversions.hpp). The same text goes through
// all of them.
//
// A conversion may refuse text with any std::exception (getInput() turns it into a failed
// read) but std::bad_alloc; crashes, undefined behaviour, hangs and runaway memory are the
// faults.
// std::chrono::milliseconds has no text form on purpose and is not among them.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "behaviortree_cpp_v3/basic_types.h"
#include "nav_text_conversions.hpp"

namespace {

template <typename T>
void convert(const std::string& text) {
  try {
    static_cast<void>(BT::convertFromString<T>(text));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Port texts always end in a NUL, and the number conversions read up to it.
  const std::string text(reinterpret_cast<const char*>(data), size);
  convert<std::string>(text);
  convert<int>(text);
  convert<long>(text);
  convert<unsigned>(text);
  convert<unsigned long>(text);
  convert<float>(text);
  convert<double>(text);
  convert<bool>(text);
  convert<std::vector<int>>(text);
  convert<std::vector<double>>(text);
  convert<BT::NodeStatus>(text);
  convert<BT::NodeType>(text);
  convert<BT::PortDirection>(text);
  convert<RunMode>(text);
  convert<std::vector<RunMode>>(text);
  convert<std::vector<geometry_msgs::msg::Polygon>>(text);
  return 0;
}
