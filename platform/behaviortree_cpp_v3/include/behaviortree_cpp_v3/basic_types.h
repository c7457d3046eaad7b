/*
 * Defines the node statuses, node kinds and port directions used across the library, the
 * conversions between them, text and values, and the description of a node's ports. A port is a
 * name paired with a PortInfo; giving it a type T makes it strongly typed and stores a converter
 * built from convertFromString<T>, which parseString runs on text such as a default value. The
 * generic convertFromString throws LogicError, so each type read from text needs a specialisation,
 * while T = void leaves the port untyped with no converter. getProvidedPorts asks a node class for
 * its ports only when it defines providedPorts returning PortsList.
 */
#pragma once

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "behaviortree_cpp_v3/exceptions.h"
#include "behaviortree_cpp_v3/utils/expected.hpp"
#include "behaviortree_cpp_v3/utils/safe_any.hpp"
#include "behaviortree_cpp_v3/utils/string_view.hpp"

namespace BT {

enum class NodeType { UNDEFINED = 0, ACTION, CONDITION, CONTROL, DECORATOR, SUBTREE };

// IDLE: not ticked yet or reset; RUNNING: asynchronous work in progress.
enum class NodeStatus { IDLE = 0, RUNNING, SUCCESS, FAILURE };

enum class PortDirection { INPUT, OUTPUT, INOUT };

using TimePoint = std::chrono::high_resolution_clock::time_point;
using Duration = std::chrono::high_resolution_clock::duration;

// Either a value or the text of the error that prevented it.
template <typename T>
using Optional = nonstd::expected<T, std::string>;
// Success, or the text of the error.
using Result = Optional<void>;

// True for either final result; IDLE and RUNNING both count as not finished.
inline bool StatusCompleted(const NodeStatus& status) {
  return status == NodeStatus::SUCCESS || status == NodeStatus::FAILURE;
}

// ---------------------------------------------------------------------------
// Text conversions. Specialise convertFromString in namespace BT for your
// own types; the specialisation must be visible where the port is declared.

template <typename T>
inline T convertFromString(StringView text) {
  // Reached only when no specialisation for T is visible: the type name is printed and then
  // thrown, so a missing conversion fails when the conversion is first run, not at compile time.
  const std::string type_name = demangle(typeid(T));
  std::cerr << "You (maybe indirectly) called BT::convertFromString() for type [" << type_name
            << "], but I can't find the template specialization.\n"
            << std::endl;
  (void)text;
  throw LogicError(
      "You didn't implement the template specialization of "
      "convertFromString for this type: ",
      type_name);
}

// Specialisations for the built-in types; each replaces the throwing generic version, so ports of
// these types need no user code.
template <>
std::string convertFromString<std::string>(StringView text);
template <>
const char* convertFromString<const char*>(StringView text);
template <>
int convertFromString<int>(StringView text);
template <>
unsigned convertFromString<unsigned>(StringView text);
template <>
long convertFromString<long>(StringView text);
template <>
unsigned long convertFromString<unsigned long>(StringView text);
template <>
float convertFromString<float>(StringView text);
template <>
double convertFromString<double>(StringView text);
// Only the words 1/0, true/false, TRUE/FALSE, True/False.
template <>
bool convertFromString<bool>(StringView text);
// Pieces separated by ';'; a piece that is not a number counts as 0.
template <>
std::vector<int> convertFromString<std::vector<int>>(StringView text);
template <>
std::vector<double> convertFromString<std::vector<double>>(StringView text);
template <>
NodeStatus convertFromString<NodeStatus>(StringView text);
template <>
NodeType convertFromString<NodeType>(StringView text);
template <>
PortDirection convertFromString<PortDirection>(StringView text);

using StringConverter = std::function<Any(StringView)>;
using StringConvertersMap = std::unordered_map<const std::type_info*, StringConverter>;

// For void no converter is made, and the empty std::function is what an untyped PortInfo holds.
// For any other T the lambda wraps convertFromString<T>(text) in an Any, so a failing or missing
// conversion surfaces only when the lambda is called.
template <typename T>
inline StringConverter GetAnyFromStringFunctor() {
  if constexpr (std::is_same_v<T, void>) {
    return {};
  } else {
    return [](StringView text) { return Any(convertFromString<T>(text)); };
  }
}

// ---------------------------------------------------------------------------
// Text forms.

template <typename T>
std::string toStr(T value) {
  // The generic form relies on std::to_string, so it compiles only for types std::to_string
  // accepts; other types need an overload like those below.
  return std::to_string(value);
}
std::string toStr(std::string value);
std::string toStr(NodeStatus status, bool colored);
std::string toStr(NodeStatus status);
std::string toStr(NodeType type);
std::string toStr(PortDirection direction);

std::ostream& operator<<(std::ostream& stream, const NodeStatus& status);
std::ostream& operator<<(std::ostream& stream, const NodeType& type);
std::ostream& operator<<(std::ostream& stream, const PortDirection& direction);

// Pieces between the delimiters, pointing into `text`: no trailing empty
// piece, empty pieces between two delimiters kept, nothing trimmed.
std::vector<StringView> splitString(const StringView& text, char delimiter);

// ---------------------------------------------------------------------------
// Ports.

bool IsReservedPortname(StringView name);

// One port: its direction, an optional static type with the matching text converter, a description
// and a default value kept as text.
class PortInfo {
 public:
  // With no arguments the direction is INOUT; either way this constructor leaves the port without
  // type or converter, so it accepts any value.
  PortInfo(PortDirection direction = PortDirection::INOUT) : direction_(direction) {}
  PortInfo(PortDirection direction, const std::type_info& type_info, StringConverter converter)
      : direction_(direction), type_(&type_info), converter_(std::move(converter)) {}

  PortDirection direction() const { return direction_; }
  // Null for a port that accepts any type.
  const std::type_info* type() const { return type_; }
  bool isStronglyTyped() const { return type_ != nullptr; }

  // The value the port's type gets from `text`; empty when the port has no
  // text conversion.
  Any parseString(const char* text) const;
  Any parseString(const std::string& text) const;
  // Every argument other than std::string or const char* lands here and yields an empty Any,
  // meaning no conversion was done.
  template <typename T>
  Any parseString(const T&) const {
    return {};
  }

  void setDescription(StringView description);
  void setDefaultValue(StringView default_value);
  const std::string& description() const { return description_; }
  // Empty when the port has no default.
  const std::string& defaultValue() const { return default_value_; }

 private:
  PortDirection direction_;
  // Held by pointer because std::type_info cannot be copied; null marks an untyped port.
  const std::type_info* type_ = nullptr;
  StringConverter converter_;
  std::string description_;
  std::string default_value_;
};

// Builds one (name, PortInfo) entry of a PortsList; T = void makes an untyped port.
template <typename T = void>
std::pair<std::string, PortInfo> CreatePort(PortDirection direction, StringView name,
                                            StringView description = {}) {
  // Checked before anything is built, so no PortsList made here ever holds a reserved name; the
  // error is std::runtime_error, not one of the library's own exceptions.
  if (IsReservedPortname(name)) {
    throw std::runtime_error("A port can not use a reserved name. See ReservedPortNames");
  }
  std::pair<std::string, PortInfo> port(static_cast<std::string>(name), PortInfo(direction));
  // Only a concrete T replaces the untyped PortInfo with one carrying typeid(T) and the converter
  // for T; for example InputPort<int>("n") stores typeid(int).
  if constexpr (!std::is_same_v<T, void>) {
    port.second = PortInfo(direction, typeid(T), GetAnyFromStringFunctor<T>());
  }
  // An empty description is left unset rather than stored.
  if (!description.empty()) {
    port.second.setDescription(description);
  }
  return port;
}

template <typename T = void>
std::pair<std::string, PortInfo> InputPort(StringView name, StringView description = {}) {
  return CreatePort<T>(PortDirection::INPUT, name, description);
}

template <typename T = void>
std::pair<std::string, PortInfo> OutputPort(StringView name, StringView description = {}) {
  return CreatePort<T>(PortDirection::OUTPUT, name, description);
}

template <typename T = void>
std::pair<std::string, PortInfo> BidirectionalPort(StringView name, StringView description = {}) {
  return CreatePort<T>(PortDirection::INOUT, name, description);
}

// The default is kept as text (toStr of the value) and parsed at each read.
template <typename T = void>
std::pair<std::string, PortInfo> InputPort(StringView name, const T& default_value,
                                           StringView description) {
  auto port = CreatePort<T>(PortDirection::INPUT, name, description);
  // toStr must accept T here. A double default of 0.5 goes through std::to_string and is stored as
  // "0.500000", then parsed back by the port's converter at each read.
  port.second.setDefaultValue(BT::toStr(default_value));
  return port;
}

template <typename T = void>
std::pair<std::string, PortInfo> BidirectionalPort(StringView name, const T& default_value,
                                                   StringView description) {
  auto port = CreatePort<T>(PortDirection::INOUT, name, description);
  port.second.setDefaultValue(BT::toStr(default_value));
  return port;
}

using PortsList = std::unordered_map<std::string, PortInfo>;

// Detection idiom: the primary template says no, and the specialisation below is chosen only when
// T::providedPorts() is a valid call returning exactly PortsList.
template <typename T, typename = void>
struct has_static_method_providedPorts : std::false_type {};

template <typename T>
struct has_static_method_providedPorts<
    T, std::enable_if_t<std::is_same_v<decltype(T::providedPorts()), PortsList>>> : std::true_type {
};

template <typename T>
inline PortsList getProvidedPorts() {
  // A class without providedPorts gets an empty list instead of a compile error, so CreateManifest
  // can be used with any node class.
  if constexpr (has_static_method_providedPorts<T>::value) {
    return T::providedPorts();
  } else {
    return {};
  }
}

}  // namespace BT
