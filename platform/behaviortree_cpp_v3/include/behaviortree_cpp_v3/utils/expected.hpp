/*
 * Holds either a result or the error explaining its absence, with unexpected_type marking which of
 * the two a constructor argument is. make_unexpected wraps an error, and the constructors send a
 * wrapped error to the error slot and any other convertible argument to the value slot. value()
 * checks first and throws bad_expected_access carrying a copy of the error, while operator* and
 * operator-> read without checking. The void specialization keeps only an error and a flag.
 */
#pragma once

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace nonstd {

template <typename E>
class unexpected_type {
 public:
  explicit unexpected_type(E error) : error_(std::move(error)) {}
  const E& value() const& { return error_; }
  E& value() & { return error_; }
  E&& value() && { return std::move(error_); }

 private:
  E error_;
};

// The argument is decayed, so a string literal becomes unexpected_type<const char*> and a
// reference is stored by value.
template <typename E>
unexpected_type<std::decay_t<E>> make_unexpected(E&& error) {
  return unexpected_type<std::decay_t<E>>(std::forward<E>(error));
}

class bad_expected_access_base : public std::exception {
 public:
  const char* what() const noexcept override { return "bad_expected_access"; }
};

template <typename E>
class bad_expected_access : public bad_expected_access_base {
 public:
  explicit bad_expected_access(E error) : error_(std::move(error)) {}
  const E& error() const { return error_; }

 private:
  E error_;
};

// Either a value or the reason why there is none.
template <typename T, typename E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  // A default-built expected holds a value-initialized T, not an error.
  expected() : storage_(std::in_place_index<0>) {}
  // Disabled for expected and unexpected_type<E>, so copies reach the copy constructor and wrapped
  // errors reach the error slot.
  template <typename U = T,
            typename = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                        !std::is_same_v<std::decay_t<U>, expected> &&
                                        !std::is_same_v<std::decay_t<U>, unexpected_type<E>>>>
  expected(U&& value) : storage_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <typename G>
  expected(const unexpected_type<G>& error) : storage_(std::in_place_index<1>, error.value()) {}
  template <typename G>
  expected(unexpected_type<G>&& error)
      : storage_(std::in_place_index<1>, std::move(error).value()) {}

  bool has_value() const noexcept { return storage_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  const T& value() const& {
    throwIfError();
    return std::get<0>(storage_);
  }
  T& value() & {
    throwIfError();
    return std::get<0>(storage_);
  }
  T&& value() && {
    throwIfError();
    return std::get<0>(std::move(storage_));
  }
  // Returns a copy; the fallback is converted to T only when there is no value.
  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(storage_) : static_cast<T>(std::forward<U>(fallback));
  }

  // Precondition: has_value() is false; otherwise std::get throws std::bad_variant_access.
  const E& error() const { return std::get<1>(storage_); }
  E& error() { return std::get<1>(storage_); }

  // Unchecked: on an error these throw std::bad_variant_access from std::get, not
  // bad_expected_access.
  const T& operator*() const& { return std::get<0>(storage_); }
  T& operator*() & { return std::get<0>(storage_); }
  const T* operator->() const { return &std::get<0>(storage_); }
  T* operator->() { return &std::get<0>(storage_); }

 private:
  void throwIfError() const {
    if (!has_value()) {
      throw bad_expected_access<E>(error());
    }
  }

  std::variant<T, E> storage_;
};

template <typename E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  expected() = default;
  template <typename G>
  expected(const unexpected_type<G>& error) : error_(error.value()), has_error_(true) {}
  template <typename G>
  expected(unexpected_type<G>&& error) : error_(std::move(error).value()), has_error_(true) {}

  bool has_value() const noexcept { return !has_error_; }
  explicit operator bool() const noexcept { return has_value(); }
  void value() const {
    if (has_error_) {
      throw bad_expected_access<E>(error_);
    }
  }
  const E& error() const { return error_; }
  E& error() { return error_; }

 private:
  // Default-constructed until an unexpected_type is given, so E must be default-constructible.
  E error_{};
  bool has_error_ = false;
};

}  // namespace nonstd
