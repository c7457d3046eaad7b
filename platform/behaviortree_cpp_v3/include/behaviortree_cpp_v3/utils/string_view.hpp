#pragma once

#include <string>
#include <string_view>

namespace nonstd {

// A view of text that converts implicitly from std::string and C strings but
// only explicitly back to std::string, so that an accidental copy is visible.
class string_view : public std::string_view {
 public:
  using std::string_view::basic_string_view;

  constexpr string_view() noexcept = default;
  constexpr string_view(std::string_view view) noexcept : std::string_view(view) {}
  string_view(const std::string& text) noexcept : std::string_view(text) {}

  std::string to_string() const { return std::string(data(), size()); }
  explicit operator std::string() const { return to_string(); }
};

}  // namespace nonstd

namespace BT {
using StringView = nonstd::string_view;
}  // namespace BT
