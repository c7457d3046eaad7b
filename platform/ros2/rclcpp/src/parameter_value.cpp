/*
 * Holds a parameter's value as a typed message: a type tag plus the one matching field, which the
 * constructor for each C++ type fills. Narrower C++ types are widened on the way in: int to
 * int64_t, float to double, const char* to std::string, and vectors of int or float element by
 * element. require checks the tag and throws ParameterTypeException on a mismatch. The to_string
 * overloads render types, values and whole parameters as text, and Parameter pairs a name with a
 * value and converts to and from the message form.
 */
#include "rclcpp/parameter_value.hpp"

#include <sstream>

#include "rclcpp/parameter.hpp"

namespace rclcpp {
namespace {

// Joins the elements with ", " inside brackets: {1, 2} gives "[1, 2]" and an empty vector gives
// "[]". Strings appear without quotes, so {"a", "b"} gives "[a, b]".
template <typename T>
std::string array_to_string(const std::vector<T>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      text += ", ";
    }
    if constexpr (std::is_same_v<T, bool>) {
      text += values[i] ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::string>) {
      text += values[i];
    } else if constexpr (std::is_same_v<T, uint8_t>) {
      // Bytes are printed as decimal numbers, so a byte of value 10 gives "10" and not a raw
      // character.
      text += std::to_string(static_cast<int>(values[i]));
    } else {
      text += std::to_string(values[i]);
    }
  }
  return text + "]";
}

}  // namespace

std::string to_string(ParameterType type) {
  switch (type) {
    case PARAMETER_NOT_SET:
      return "not set";
    case PARAMETER_BOOL:
      return "bool";
    case PARAMETER_INTEGER:
      return "integer";
    case PARAMETER_DOUBLE:
      return "double";
    case PARAMETER_STRING:
      return "string";
    case PARAMETER_BYTE_ARRAY:
      return "byte_array";
    case PARAMETER_BOOL_ARRAY:
      return "bool_array";
    case PARAMETER_INTEGER_ARRAY:
      return "integer_array";
    case PARAMETER_DOUBLE_ARRAY:
      return "double_array";
    case PARAMETER_STRING_ARRAY:
      return "string_array";
  }
  // Reached only by a value outside the enumerators handled above, such as a type code cast in
  // from a message.
  return "unknown type";
}

std::ostream& operator<<(std::ostream& os, ParameterType type) {
  return os << to_string(type);
}

// A default-constructed value is typed PARAMETER_NOT_SET.
ParameterValue::ParameterValue() {
  value_.type = PARAMETER_NOT_SET;
}

ParameterValue::ParameterValue(const rcl_interfaces::msg::ParameterValue& value) : value_(value) {
  // Codes above PARAMETER_STRING_ARRAY, the highest one the switches in this file handle, are
  // refused, so from_parameter_msg throws std::runtime_error for such a message.
  if (value.type > PARAMETER_STRING_ARRAY) {
    throw std::runtime_error("Unknown type: " + std::to_string(static_cast<int>(value.type)));
  }
}

ParameterValue::ParameterValue(bool bool_value) {
  value_.type = PARAMETER_BOOL;
  value_.bool_value = bool_value;
}

// Widened to int64_t, because the integer field is the only integer storage.
ParameterValue::ParameterValue(int int_value) : ParameterValue(static_cast<int64_t>(int_value)) {}

ParameterValue::ParameterValue(int64_t int_value) {
  value_.type = PARAMETER_INTEGER;
  value_.integer_value = int_value;
}

ParameterValue::ParameterValue(float double_value)
    : ParameterValue(static_cast<double>(double_value)) {}

ParameterValue::ParameterValue(double double_value) {
  value_.type = PARAMETER_DOUBLE;
  value_.double_value = double_value;
}

ParameterValue::ParameterValue(const std::string& string_value) {
  value_.type = PARAMETER_STRING;
  value_.string_value = string_value;
}

// Without this overload a string literal would go to the bool constructor, since the
// pointer-to-bool conversion beats the user-defined conversion to std::string.
ParameterValue::ParameterValue(const char* string_value)
    : ParameterValue(std::string(string_value)) {}

ParameterValue::ParameterValue(const std::vector<uint8_t>& byte_array_value) {
  value_.type = PARAMETER_BYTE_ARRAY;
  value_.byte_array_value = byte_array_value;
}

ParameterValue::ParameterValue(const std::vector<bool>& bool_array_value) {
  value_.type = PARAMETER_BOOL_ARRAY;
  value_.bool_array_value = bool_array_value;
}

ParameterValue::ParameterValue(const std::vector<int>& int_array_value) {
  value_.type = PARAMETER_INTEGER_ARRAY;
  // Copied element by element, widening each int to int64_t.
  value_.integer_array_value.assign(int_array_value.begin(), int_array_value.end());
}

ParameterValue::ParameterValue(const std::vector<int64_t>& int_array_value) {
  value_.type = PARAMETER_INTEGER_ARRAY;
  value_.integer_array_value = int_array_value;
}

ParameterValue::ParameterValue(const std::vector<float>& double_array_value) {
  value_.type = PARAMETER_DOUBLE_ARRAY;
  // Copied element by element, widening each float to double.
  value_.double_array_value.assign(double_array_value.begin(), double_array_value.end());
}

ParameterValue::ParameterValue(const std::vector<double>& double_array_value) {
  value_.type = PARAMETER_DOUBLE_ARRAY;
  value_.double_array_value = double_array_value;
}

ParameterValue::ParameterValue(const std::vector<std::string>& string_array_value) {
  value_.type = PARAMETER_STRING_ARRAY;
  value_.string_array_value = string_array_value;
}

ParameterType ParameterValue::get_type() const {
  return static_cast<ParameterType>(value_.type);
}

// Throws ParameterTypeException, naming the expected type and the actual one.
void ParameterValue::require(ParameterType type) const {
  if (get_type() != type) {
    throw ParameterTypeException(type, get_type());
  }
}

std::string to_string(const ParameterValue& value) {
  switch (value.get_type()) {
    case PARAMETER_NOT_SET:
      return "not set";
    case PARAMETER_BOOL:
      return value.get<PARAMETER_BOOL>() ? "true" : "false";
    case PARAMETER_INTEGER:
      return std::to_string(value.get<PARAMETER_INTEGER>());
    case PARAMETER_DOUBLE:
      // std::to_string prints six decimals, so 0.5 becomes "0.500000".
      return std::to_string(value.get<PARAMETER_DOUBLE>());
    case PARAMETER_STRING:
      // Strings are returned as they are, without quotes.
      return value.get<PARAMETER_STRING>();
    case PARAMETER_BYTE_ARRAY:
      return array_to_string(value.get<PARAMETER_BYTE_ARRAY>());
    case PARAMETER_BOOL_ARRAY:
      return array_to_string(value.get<PARAMETER_BOOL_ARRAY>());
    case PARAMETER_INTEGER_ARRAY:
      return array_to_string(value.get<PARAMETER_INTEGER_ARRAY>());
    case PARAMETER_DOUBLE_ARRAY:
      return array_to_string(value.get<PARAMETER_DOUBLE_ARRAY>());
    case PARAMETER_STRING_ARRAY:
      return array_to_string(value.get<PARAMETER_STRING_ARRAY>());
  }
  return "unknown type";
}

Parameter::Parameter() = default;

Parameter::Parameter(const std::string& name) : name_(name) {}

Parameter::Parameter(const std::string& name, const ParameterValue& value)
    : name_(name), value_(value) {}

// Throws through the ParameterValue constructor when the message carries an unknown type code.
Parameter Parameter::from_parameter_msg(const rcl_interfaces::msg::Parameter& parameter) {
  return Parameter(parameter.name, ParameterValue(parameter.value));
}

rcl_interfaces::msg::Parameter Parameter::to_parameter_msg() const {
  rcl_interfaces::msg::Parameter msg;
  msg.name = name_;
  msg.value = value_.to_value_msg();
  return msg;
}

std::string to_string(const Parameter& parameter) {
  // Builds a JSON-like object in which the name, the type name and the value are all quoted
  // strings; each part is inserted as it is, without escaping.
  return "{\"name\": \"" + parameter.get_name() + "\", \"type\": \"" + parameter.get_type_name() +
         "\", \"value\": \"" + parameter.value_to_string() + "\"}";
}

}  // namespace rclcpp
