#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace BT {

// Readable C++ name of a type ("int", "std::string"); "void" for no type.
std::string demangle(const char* mangled_name);
std::string demangle(const std::type_info* info);
std::string demangle(const std::type_info& info);
std::string demangle(const std::type_index& index);

}  // namespace BT
