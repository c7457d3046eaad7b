/*
 * Turns type names into readable text for messages and the monitor. It falls back to the raw name
 * when the ABI demangler fails, and names std::string plainly instead of by its long template
 * form.
 */
#include "behaviortree_cpp_v3/utils/demangle_util.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace BT {

std::string demangle(const char* mangled_name) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so it is released with std::free.
  std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(mangled_name, nullptr, nullptr, &status), std::free);
  return (status == 0 && readable) ? std::string(readable.get()) : std::string(mangled_name);
}

std::string demangle(const std::type_info* info) {
  if (info == nullptr) {
    return "void";
  }
  if (*info == typeid(std::string)) {
    return "std::string";
  }
  return demangle(info->name());
}

std::string demangle(const std::type_info& info) {
  return demangle(&info);
}

std::string demangle(const std::type_index& index) {
  if (index == typeid(std::string)) {
    return "std::string";
  }
  return demangle(index.name());
}

}  // namespace BT
