/*
 * ParameterType, whose values are the rcl_interfaces ParameterType constants so a type and the
 * message field convert without a table, and ParameterValue, a wrapper around an rcl_interfaces
 * ParameterValue message whose type is fixed when built. Typed reads resolve at compile time:
 * get<T> maps a C++ type to a ParameterType with type_of, then get<ParameterType> has require
 * check the stored type and returns a const reference to the matching message field.
 */
#ifndef RCLCPP__PARAMETER_VALUE_HPP_
#define RCLCPP__PARAMETER_VALUE_HPP_

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "rcl_interfaces/msg/parameter_type.hpp"
#include "rcl_interfaces/msg/parameter_value.hpp"

namespace rclcpp {

// A plain enum on uint8_t, so its values convert implicitly to the uint8_t entries
// Node::get_parameter_types returns.
enum ParameterType : uint8_t {
  PARAMETER_NOT_SET = rcl_interfaces::msg::ParameterType::PARAMETER_NOT_SET,
  PARAMETER_BOOL = rcl_interfaces::msg::ParameterType::PARAMETER_BOOL,
  PARAMETER_INTEGER = rcl_interfaces::msg::ParameterType::PARAMETER_INTEGER,
  PARAMETER_DOUBLE = rcl_interfaces::msg::ParameterType::PARAMETER_DOUBLE,
  PARAMETER_STRING = rcl_interfaces::msg::ParameterType::PARAMETER_STRING,
  PARAMETER_BYTE_ARRAY = rcl_interfaces::msg::ParameterType::PARAMETER_BYTE_ARRAY,
  PARAMETER_BOOL_ARRAY = rcl_interfaces::msg::ParameterType::PARAMETER_BOOL_ARRAY,
  PARAMETER_INTEGER_ARRAY = rcl_interfaces::msg::ParameterType::PARAMETER_INTEGER_ARRAY,
  PARAMETER_DOUBLE_ARRAY = rcl_interfaces::msg::ParameterType::PARAMETER_DOUBLE_ARRAY,
  PARAMETER_STRING_ARRAY = rcl_interfaces::msg::ParameterType::PARAMETER_STRING_ARRAY,
};

// "not set", "bool", "integer", "double", "string", "byte_array", ... or "unknown type".
std::string to_string(ParameterType type);
std::ostream& operator<<(std::ostream& os, ParameterType type);

// Reading a value as another type: what() is "expected [double] got [integer]".
class ParameterTypeException : public std::runtime_error {
 public:
  ParameterTypeException(ParameterType expected, ParameterType actual)
      : std::runtime_error("expected [" + to_string(expected) + "] got [" + to_string(actual) +
                           "]") {}
};

// One typed parameter value; the type is fixed by the constructor used.
class ParameterValue {
 public:
  ParameterValue();
  explicit ParameterValue(const rcl_interfaces::msg::ParameterValue& value);
  explicit ParameterValue(bool bool_value);
  explicit ParameterValue(int int_value);
  explicit ParameterValue(int64_t int_value);
  explicit ParameterValue(float double_value);
  explicit ParameterValue(double double_value);
  explicit ParameterValue(const std::string& string_value);
  // Without this overload a string literal would pick the bool constructor, because
  // pointer-to-bool is a standard conversion and beats the user-defined one to std::string.
  explicit ParameterValue(const char* string_value);
  explicit ParameterValue(const std::vector<uint8_t>& byte_array_value);
  explicit ParameterValue(const std::vector<bool>& bool_array_value);
  explicit ParameterValue(const std::vector<int>& int_array_value);
  explicit ParameterValue(const std::vector<int64_t>& int_array_value);
  explicit ParameterValue(const std::vector<float>& double_array_value);
  explicit ParameterValue(const std::vector<double>& double_array_value);
  explicit ParameterValue(const std::vector<std::string>& string_array_value);

  ParameterType get_type() const;
  // Returns a copy of the message, so changing the result leaves this value untouched.
  rcl_interfaces::msg::ParameterValue to_value_msg() const { return value_; }

  // Equality compares the whole underlying message, field by field.
  bool operator==(const ParameterValue& rhs) const { return value_ == rhs.value_; }
  bool operator!=(const ParameterValue& rhs) const { return value_ != rhs.value_; }

  // require runs before any field is read, and each static_cast to a const reference makes
  // decltype(auto) return a reference into value_, valid only while this ParameterValue lives.
  template <ParameterType type>
  decltype(auto) get() const {
    require(type);
    if constexpr (type == PARAMETER_BOOL) {
      return static_cast<const bool&>(value_.bool_value);
    } else if constexpr (type == PARAMETER_INTEGER) {
      return static_cast<const int64_t&>(value_.integer_value);
    } else if constexpr (type == PARAMETER_DOUBLE) {
      return static_cast<const double&>(value_.double_value);
    } else if constexpr (type == PARAMETER_STRING) {
      return static_cast<const std::string&>(value_.string_value);
    } else if constexpr (type == PARAMETER_BYTE_ARRAY) {
      return static_cast<const std::vector<uint8_t>&>(value_.byte_array_value);
    } else if constexpr (type == PARAMETER_BOOL_ARRAY) {
      return static_cast<const std::vector<bool>&>(value_.bool_array_value);
    } else if constexpr (type == PARAMETER_INTEGER_ARRAY) {
      return static_cast<const std::vector<int64_t>&>(value_.integer_array_value);
    } else if constexpr (type == PARAMETER_DOUBLE_ARRAY) {
      return static_cast<const std::vector<double>&>(value_.double_array_value);
    } else {
      // Inside if constexpr the static_assert fires only when this branch is instantiated, so each
      // listed type compiles and any other, PARAMETER_NOT_SET among them, is rejected.
      static_assert(type == PARAMETER_STRING_ARRAY, "no value to get for this parameter type");
      return static_cast<const std::vector<std::string>&>(value_.string_array_value);
    }
  }

  // For example get<int>() becomes get<PARAMETER_INTEGER>() and returns const int64_t&, not int.
  template <typename T>
  decltype(auto) get() const {
    return get<type_of<T>()>();
  }

  // The parameter type that holds values of C++ type T.
  template <typename T>
  static constexpr ParameterType type_of() {
    using U = std::decay_t<T>;
    // bool is tested before is_integral because bool is itself integral; in the other order
    // get<bool> would read the integer field.
    if constexpr (std::is_same_v<U, bool>) {
      return PARAMETER_BOOL;
    } else if constexpr (std::is_integral_v<U>) {
      return PARAMETER_INTEGER;
    } else if constexpr (std::is_floating_point_v<U>) {
      return PARAMETER_DOUBLE;
    } else if constexpr (std::is_convertible_v<U, std::string>) {
      return PARAMETER_STRING;
    } else if constexpr (std::is_same_v<U, std::vector<uint8_t>> ||
                         std::is_same_v<U, std::vector<unsigned char>>) {
      return PARAMETER_BYTE_ARRAY;
    } else if constexpr (std::is_same_v<U, std::vector<bool>>) {
      return PARAMETER_BOOL_ARRAY;
    } else if constexpr (std::is_same_v<U, std::vector<int>> ||
                         std::is_same_v<U, std::vector<int64_t>>) {
      // vector<int> is accepted, but get<std::vector<int>>() still returns const
      // std::vector<int64_t>&.
      return PARAMETER_INTEGER_ARRAY;
    } else if constexpr (std::is_same_v<U, std::vector<float>> ||
                         std::is_same_v<U, std::vector<double>>) {
      return PARAMETER_DOUBLE_ARRAY;
    } else {
      // A type in none of the branches, such as std::vector<short>, stops compilation here with
      // this message.
      static_assert(std::is_same_v<U, std::vector<std::string>>, "type is not a parameter type");
      return PARAMETER_STRING_ARRAY;
    }
  }

 private:
  void require(ParameterType type) const;

  rcl_interfaces::msg::ParameterValue value_;
};

// "true"/"false", numbers by std::to_string, strings verbatim, arrays as "[a, b]".
std::string to_string(const ParameterValue& type);

}  // namespace rclcpp

#endif  // RCLCPP__PARAMETER_VALUE_HPP_
