/*
 * Stores a value of any type for the blackboard and hands it back as a requested type without
 * silent loss. Construction records the given type and reduces numbers and text to a few stored
 * kinds. cast returns the stored object when its kind is the one asked for; otherwise convert
 * picks a rule by target category and stored kind. The integerFrom, floatingFrom and
 * floatingFromInteger helpers throw std::runtime_error when a value would not survive the trip,
 * and throwNoConversion covers pairs with no rule, such as text to a number.
 */
#pragma once

#include <any>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "behaviortree_cpp_v3/utils/demangle_util.h"
#include "behaviortree_cpp_v3/utils/strcat.hpp"
#include "behaviortree_cpp_v3/utils/string_view.hpp"

namespace SafeAny {

// How BT::Any stores text, kept distinct from std::string so that the
// stored kind ("a text") is known without looking at the original type.
class SimpleString {
 public:
  SimpleString(std::string text) : text_(std::move(text)) {}
  SimpleString(const char* text) : text_(text) {}
  SimpleString(BT::StringView text) : text_(text.data(), text.size()) {}

  const std::string& toStdString() const { return text_; }
  BT::StringView toStringView() const { return text_; }
  const char* data() const { return text_.data(); }
  std::size_t size() const { return text_.size(); }

 private:
  std::string text_;
};

}  // namespace SafeAny

namespace BT {

// Type-erased value of a blackboard entry. Numbers are stored widened
// (integers and enums as int64_t, except uint64_t; floats as double) and are
// converted on `cast` only when no information is lost.
class Any {
  // bool and char count as integral, so they are kept as int64_t too; uint64_t keeps its own kind
  // because values above INT64_MAX would not fit.
  template <typename T>
  static constexpr bool kStoredAsInt64 = (std::is_integral_v<T> ||
                                          std::is_enum_v<T>)&&!std::is_same_v<T, uint64_t>;

 public:
  Any() = default;

  Any(const double& value) : any_(value), original_type_(&typeid(double)) {}
  Any(const uint64_t& value) : any_(value), original_type_(&typeid(uint64_t)) {}
  // The float is widened to double, and cast<float>() later narrows it back through floatingFrom,
  // which succeeds because the double is an exact copy.
  Any(const float& value) : any_(static_cast<double>(value)), original_type_(&typeid(float)) {}
  Any(const std::string& text)
      : any_(SafeAny::SimpleString(text)), original_type_(&typeid(std::string)) {}
  Any(const char* text) : any_(SafeAny::SimpleString(text)), original_type_(&typeid(std::string)) {}
  Any(const SafeAny::SimpleString& text) : any_(text), original_type_(&typeid(std::string)) {}

  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Any>>>
  explicit Any(const T& value) : original_type_(&typeid(T)) {
    if constexpr (kStoredAsInt64<T>) {
      any_ = static_cast<int64_t>(value);
    } else {
      any_ = value;
    }
  }

  bool empty() const noexcept { return !any_.has_value(); }
  bool isNumber() const {
    return isStoredAs<int64_t>() || isStoredAs<uint64_t>() || isStoredAs<double>();
  }
  bool isString() const { return isStoredAs<SafeAny::SimpleString>(); }

  // The type the value was given as.
  const std::type_info& type() const noexcept { return *original_type_; }
  // The type the value is stored as.
  const std::type_info& castedType() const noexcept { return any_.type(); }

  // An exact stored kind returns at once: Any(5) holds int64_t, so cast<int64_t>() is direct,
  // cast<int>() goes through convert and its range check, and cast<bool>() on Any(true) reads the
  // stored 1 as non-zero.
  template <typename T>
  T cast() const {
    if (empty()) {
      throw std::runtime_error("Any::cast failed because it is empty");
    }
    if (const T* exact = std::any_cast<T>(&any_)) {
      return *exact;
    }
    return convert<T>();
  }

 private:
  template <typename T>
  bool isStoredAs() const {
    return any_.type() == typeid(T);
  }

  // Precondition: the stored kind is T, as checked with isStoredAs just before each call.
  template <typename T>
  const T& stored() const {
    return *std::any_cast<T>(&any_);
  }

  template <typename T>
  T convert() const;

  template <typename T>
  [[noreturn]] void throwNoConversion() const {
    throw std::runtime_error(StrCat("[Any::convert]: no known safe conversion between [",
                                    demangle(any_.type()), "] and [", demangle(typeid(T)), "]"));
  }

  template <typename T>
  T integerFrom(int64_t value) const;
  template <typename T>
  T integerFrom(uint64_t value) const;
  template <typename T>
  T integerFrom(double value) const;
  template <typename T>
  T floatingFrom(double value) const;
  template <typename T, typename Integer>
  T floatingFromInteger(Integer value) const;

  std::any any_;
  // Points at typeid(void) for an empty Any, so type() is valid even then.
  const std::type_info* original_type_ = &typeid(void);
};

// The range is checked before the cast: for int8_t, 200 throws "too large" and -129 "too small";
// for an unsigned target, any negative value throws.
template <typename T>
T Any::integerFrom(int64_t value) const {
  if constexpr (std::is_unsigned_v<T>) {
    if (value < 0) {
      throw std::runtime_error("Value is negative and can't be converted to signed");
    }
    if (static_cast<uint64_t>(value) > std::numeric_limits<T>::max()) {
      throw std::runtime_error("Value too large.");
    }
  } else {
    if (value > static_cast<int64_t>(std::numeric_limits<T>::max())) {
      throw std::runtime_error("Value too large.");
    }
    if (value < static_cast<int64_t>(std::numeric_limits<T>::min())) {
      throw std::runtime_error("Value too small.");
    }
  }
  return static_cast<T>(value);
}

// Casting max() to uint64_t makes the comparison unsigned; for int32_t, 3000000000 exceeds
// 2147483647 and throws.
template <typename T>
T Any::integerFrom(uint64_t value) const {
  if (value > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
    throw std::runtime_error("Value too large.");
  }
  return static_cast<T>(value);
}

// The upper bound 2^digits is exact in double, while max() may round: for int32_t it is
// 2147483648, so 2147483647.0 passes and 2147483648.0 throws. 2.5 fails the whole-number test, and
// NaN fails every comparison.
template <typename T>
T Any::integerFrom(double value) const {
  // Only a whole number inside the target's range survives the trip.
  const bool in_range = value >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                        value < std::ldexp(1.0, std::numeric_limits<T>::digits);
  if (!in_range || std::trunc(value) != value) {
    throw std::runtime_error("Floating point truncated");
  }
  return static_cast<T>(value);
}

// Narrowing must round-trip exactly: 0.5 becomes a float, 0.1 throws because its float differs,
// and NaN throws because it never equals itself.
template <typename T>
T Any::floatingFrom(double value) const {
  const T narrowed = static_cast<T>(value);
  if (static_cast<double>(narrowed) != value) {
    throw std::runtime_error("Floating point truncated");
  }
  return narrowed;
}

// For int64_t 2^53+1 the double rounds to 2^53, and the check back throws; INT64_MAX rounds to
// 2^63, which fails the range test before any cast back.
template <typename T, typename Integer>
T Any::floatingFromInteger(Integer value) const {
  const T converted = static_cast<T>(value);
  // Rounding may push the value just outside the integer's range, where
  // converting back would be undefined.
  const long double widened = static_cast<long double>(converted);
  const bool fits = widened < std::ldexp(1.0L, std::numeric_limits<Integer>::digits) &&
                    widened >= static_cast<long double>(std::numeric_limits<Integer>::lowest());
  if (!fits || static_cast<Integer>(converted) != value) {
    throw std::runtime_error("Floating point truncated");
  }
  return converted;
}

// Text is held as SimpleString, so cast<std::string>() always arrives here. std::string takes text
// or any number through std::to_string, so 1.5 gives "1.500000". bool takes only numbers and is
// true when non-zero. Enums take integer kinds with no range check. Every other pair falls through
// to throwNoConversion.
template <typename T>
T Any::convert() const {
  if constexpr (std::is_same_v<T, std::string>) {
    if (isString()) {
      return stored<SafeAny::SimpleString>().toStdString();
    }
    if (isStoredAs<int64_t>()) {
      return std::to_string(stored<int64_t>());
    }
    if (isStoredAs<uint64_t>()) {
      return std::to_string(stored<uint64_t>());
    }
    if (isStoredAs<double>()) {
      return std::to_string(stored<double>());
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (isStoredAs<int64_t>()) {
      return stored<int64_t>() != 0;
    }
    if (isStoredAs<uint64_t>()) {
      return stored<uint64_t>() != 0;
    }
    if (isStoredAs<double>()) {
      return stored<double>() != 0.0;
    }
  } else if constexpr (std::is_integral_v<T>) {
    if (isStoredAs<int64_t>()) {
      return integerFrom<T>(stored<int64_t>());
    }
    if (isStoredAs<uint64_t>()) {
      return integerFrom<T>(stored<uint64_t>());
    }
    if (isStoredAs<double>()) {
      return integerFrom<T>(stored<double>());
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (isStoredAs<int64_t>()) {
      return floatingFromInteger<T>(stored<int64_t>());
    }
    if (isStoredAs<uint64_t>()) {
      return floatingFromInteger<T>(stored<uint64_t>());
    }
    if (isStoredAs<double>()) {
      return floatingFrom<T>(stored<double>());
    }
  } else if constexpr (std::is_enum_v<T>) {
    if (isStoredAs<int64_t>()) {
      return static_cast<T>(stored<int64_t>());
    }
    if (isStoredAs<uint64_t>()) {
      return static_cast<T>(stored<uint64_t>());
    }
  }
  throwNoConversion<T>();
}

}  // namespace BT
