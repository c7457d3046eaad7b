/*
 * Turns port text into typed values and turns node enums back into text. Numeric parsing goes
 * through the standard library: floating-point text is read in the C numeric locale, and unsigned
 * text is checked for wrap-around. Lists are split on ';' by splitString, and each piece is
 * parsed. The toStr overloads give the names that the NodeStatus and NodeType parsers match
 * against, so the two sides must stay in step.
 */
#include "behaviortree_cpp_v3/basic_types.h"

#include <locale.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>

namespace BT {
namespace {

// Numbers in the tree are written with a '.' whatever the process locale.
locale_t numericCLocale() {
  // Built on the first call and reused by every later parse.
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

// As std::stod/std::stof: leading blanks skipped, the rest after the number
// ignored; the text is read up to its terminating NUL.
template <typename Floating, typename Parse>
Floating parseFloating(const char* text, const char* function_name, Parse parse) {
  char* end = nullptr;
  // errno is cleared so that only an ERANGE from this parse is seen, and it is restored on every
  // exit so the caller's value is unchanged.
  const int saved_errno = errno;
  errno = 0;
  const Floating value = parse(text, &end, numericCLocale());
  // Nothing consumed means no number: "abc" throws std::invalid_argument("stod"), and "1e999" read
  // as a double sets ERANGE and throws std::out_of_range.
  if (end == text) {
    errno = saved_errno;
    throw std::invalid_argument(function_name);
  }
  if (errno == ERANGE) {
    errno = saved_errno;
    throw std::out_of_range(function_name);
  }
  errno = saved_errno;
  return value;
}

// As std::stoul, except that a number it would wrap is refused: "-1" has no unsigned value
// (std::stoul reads it as the largest one), nor has a 32-bit unsigned 5000000000.
unsigned long parseUnsigned(StringView text, unsigned long largest, const char* type_name) {
  const char* digits = text.data();
  // std::stoul throws on text without digits or above ULONG_MAX. The sign is checked afterwards,
  // past the same leading blanks that stoul skips, so "-0" reads as 0 and is allowed.
  const unsigned long value = std::stoul(digits);
  while (std::isspace(static_cast<unsigned char>(*digits))) {
    ++digits;
  }
  // With a 32-bit unsigned target, "4294967296" exceeds UINT_MAX and throws; " -1" is refused too,
  // because the sign is found after the blank.
  if ((*digits == '-' && value != 0) || value > largest) {
    throw std::out_of_range("convertFromString(): [" + static_cast<std::string>(text) +
                            "] is out of the range of " + type_name);
  }
  return value;
}

}  // namespace

template <>
std::string convertFromString<std::string>(StringView text) {
  return static_cast<std::string>(text);
}

// The integer conversions read from the view's first character up to the end
// of the underlying text, as std::stoi does with a C string.
template <>
int convertFromString<int>(StringView text) {
  // Throws std::invalid_argument or std::out_of_range, as std::stoi does.
  return std::stoi(text.data());
}

template <>
long convertFromString<long>(StringView text) {
  return std::stol(text.data());
}

template <>
unsigned convertFromString<unsigned>(StringView text) {
  return static_cast<unsigned>(parseUnsigned(text, UINT_MAX, "unsigned int"));
}

template <>
unsigned long convertFromString<unsigned long>(StringView text) {
  return parseUnsigned(text, ULONG_MAX, "unsigned long");
}

template <>
double convertFromString<double>(StringView text) {
  return parseFloating<double>(text.data(), "stod", strtod_l);
}

template <>
float convertFromString<float>(StringView text) {
  return parseFloating<float>(text.data(), "stof", strtof_l);
}

template <>
bool convertFromString<bool>(StringView text) {
  // Only these exact spellings are accepted; "yes" or " true" throws RuntimeError.
  if (text == "1" || text == "true" || text == "TRUE" || text == "True") {
    return true;
  }
  if (text == "0" || text == "false" || text == "FALSE" || text == "False") {
    return false;
  }
  throw RuntimeError("convertFromString(): invalid bool conversion");
}

template <>
std::vector<int> convertFromString<std::vector<int>>(StringView text) {
  std::vector<int> numbers;
  // Pieces are read with std::strtol and no error check: "1;2;3" gives {1,2,3}, "1;;x" gives
  // {1,0,0}, and a trailing ';' adds nothing.
  for (const StringView& piece : splitString(text, ';')) {
    numbers.push_back(static_cast<int>(std::strtol(piece.data(), nullptr, 10)));
  }
  return numbers;
}

template <>
std::vector<double> convertFromString<std::vector<double>>(StringView text) {
  std::vector<double> numbers;
  for (const StringView& piece : splitString(text, ';')) {
    // Same splitting as the int list, but read in the C locale, so "0.5;1.25" gives {0.5,1.25}
    // whatever the process locale.
    numbers.push_back(strtod_l(piece.data(), nullptr, numericCLocale()));
  }
  return numbers;
}

template <>
NodeStatus convertFromString<NodeStatus>(StringView text) {
  // Matches the plain names from toStr, so only "IDLE", "RUNNING", "SUCCESS" and "FAILURE" are
  // accepted, case included.
  for (NodeStatus status :
       {NodeStatus::IDLE, NodeStatus::RUNNING, NodeStatus::SUCCESS, NodeStatus::FAILURE}) {
    if (text == toStr(status)) {
      return status;
    }
  }
  throw RuntimeError("Cannot convert this to NodeStatus: ", text);
}

template <>
NodeType convertFromString<NodeType>(StringView text) {
  for (NodeType type : {NodeType::ACTION, NodeType::CONDITION, NodeType::CONTROL,
                        NodeType::DECORATOR, NodeType::SUBTREE}) {
    if (text == toStr(type)) {
      return type;
    }
  }
  // An unknown name gives UNDEFINED instead of an exception; "SubTreePlus" is read as a SubTree.
  return text == "SubTreePlus" ? NodeType::SUBTREE : NodeType::UNDEFINED;
}

template <>
PortDirection convertFromString<PortDirection>(StringView text) {
  if (text == "Input" || text == "INPUT") {
    return PortDirection::INPUT;
  }
  if (text == "Output" || text == "OUTPUT") {
    return PortDirection::OUTPUT;
  }
  // Any other text, empty included, means INOUT.
  return PortDirection::INOUT;
}

std::string toStr(std::string value) {
  return value;
}

std::string toStr(NodeStatus status) {
  return toStr(status, false);
}

std::string toStr(NodeStatus status, bool colored) {
  if (!colored) {
    switch (status) {
      case NodeStatus::IDLE:
        return "IDLE";
      case NodeStatus::RUNNING:
        return "RUNNING";
      case NodeStatus::SUCCESS:
        return "SUCCESS";
      case NodeStatus::FAILURE:
        return "FAILURE";
    }
    // Reached only for a value outside the enumerators; the plain form then gives an empty string
    // and the colored form "Undefined".
    return "";
  }
  switch (status) {
    case NodeStatus::IDLE:
      // Each name is wrapped in a terminal escape sequence and ends with a reset.
      return "\x1b[36mIDLE\x1b[0m";
    case NodeStatus::RUNNING:
      return "\x1b[33mRUNNING\x1b[0m";
    case NodeStatus::SUCCESS:
      return "\x1b[32mSUCCESS\x1b[0m";
    case NodeStatus::FAILURE:
      return "\x1b[31mFAILURE\x1b[0m";
  }
  return "Undefined";
}

std::string toStr(NodeType type) {
  switch (type) {
    case NodeType::ACTION:
      return "Action";
    case NodeType::CONDITION:
      return "Condition";
    case NodeType::CONTROL:
      return "Control";
    case NodeType::DECORATOR:
      return "Decorator";
    case NodeType::SUBTREE:
      return "SubTree";
    case NodeType::UNDEFINED:
      break;
  }
  return "Undefined";
}

std::string toStr(PortDirection direction) {
  switch (direction) {
    case PortDirection::INPUT:
      return "Input";
    case PortDirection::OUTPUT:
      return "Output";
    case PortDirection::INOUT:
      break;
  }
  return "InOut";
}

std::ostream& operator<<(std::ostream& stream, const NodeStatus& status) {
  return stream << toStr(status);
}

std::ostream& operator<<(std::ostream& stream, const NodeType& type) {
  return stream << toStr(type);
}

std::ostream& operator<<(std::ostream& stream, const PortDirection& direction) {
  return stream << toStr(direction);
}

// The views point into `text`, which must outlive them. Empty pieces between delimiters are kept,
// but a trailing delimiter adds none: "a;;b" gives {"a","","b"}, "a;" gives {"a"}, and "" gives
// nothing.
std::vector<StringView> splitString(const StringView& text, char delimiter) {
  std::vector<StringView> pieces;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find(delimiter, position);
    if (end == StringView::npos) {
      end = text.size();
    }
    pieces.emplace_back(text.data() + position, end - position);
    position = end + 1;
  }
  return pieces;
}

bool IsReservedPortname(StringView name) {
  return name == "ID" || name == "name" || name == "_description";
}

// Without a converter, the result is an empty Any.
Any PortInfo::parseString(const char* text) const {
  return converter_ ? converter_(text) : Any();
}

Any PortInfo::parseString(const std::string& text) const {
  return converter_ ? converter_(text) : Any();
}

void PortInfo::setDescription(StringView description) {
  description_ = static_cast<std::string>(description);
}

void PortInfo::setDefaultValue(StringView default_value) {
  default_value_ = static_cast<std::string>(default_value);
}

}  // namespace BT
