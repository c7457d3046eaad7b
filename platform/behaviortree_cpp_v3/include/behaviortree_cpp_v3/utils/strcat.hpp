/*
 * Concatenates text pieces into a std::string. It first sums their lengths, reserves space once,
 * then appends each piece. The variadic forms turn every argument into a StringView, so each must
 * be text convertible to one.
 */
#pragma once

#include <string>

#include "behaviortree_cpp_v3/utils/string_view.hpp"

namespace BT {

// Joins pieces of text without separators, sizing the result once.
inline void StrAppend(std::string* destination, std::initializer_list<StringView> pieces) {
  size_t size = destination->size();
  for (const StringView& piece : pieces) {
    size += piece.size();
  }
  destination->reserve(size);
  for (const StringView& piece : pieces) {
    destination->append(piece.data(), piece.size());
  }
}

template <typename... Pieces>
std::string StrCat(const Pieces&... pieces) {
  std::string result;
  StrAppend(&result, {StringView(pieces)...});
  return result;
}

template <typename... Pieces>
void StrAppend(std::string* destination, const Pieces&... pieces) {
  StrAppend(destination, {StringView(pieces)...});
}

}  // namespace BT
