/*
 * Turns command-line text into pieces, lists and checked numbers. split and joined shape lists for
 * parsing and for messages. parseNumber and parseInteger accept a value only when the whole text
 * converts and lies in its range; otherwise they throw std::invalid_argument naming the option.
 */
#include "option_text.hpp"

#include <cstdlib>
#include <sstream>

namespace velmora::demo {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string piece;
  std::istringstream stream(text);
  while (std::getline(stream, piece, separator)) {
    pieces.push_back(piece);
  }
  // getline yields no piece after a trailing separator, so "a,b," would give only two pieces; the
  // empty third piece is added here. Empty text gives no pieces at all.
  if (!text.empty() && text.back() == separator) {
    pieces.emplace_back();
  }
  return pieces;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

double parseNumber(const std::string& text, const std::string& what, const NumberRange& range) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  // Comparing end with the text's full length refuses trailing characters, as in "1.5m".
  if (text.empty() || end != begin + text.size() || !range.holds(value)) {
    throw std::invalid_argument(what + ": '" + text + "' is not a number from " + range.text());
  }
  return value;
}

long parseInteger(const std::string& text, const std::string& what, const WholeRange& range) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const long value = std::strtol(begin, &end, 10);
  // strtol saturates on overflow, so "99999999999999999999" becomes LONG_MAX and fails the high
  // bound instead of wrapping.
  if (text.empty() || end != begin + text.size() || value < range.low || value > range.high) {
    throw std::invalid_argument(what + ": '" + text + "' is not a whole number from " +
                                range.text());
  }
  return value;
}

}  // namespace velmora::demo
