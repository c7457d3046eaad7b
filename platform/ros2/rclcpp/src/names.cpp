/*
 * Validates node names, namespaces and topic or service names, and expands a relative, private (~)
 * or substituted ({node}, {ns}, {namespace}) service name into an absolute one. The order of the
 * checks decides which error message and index a caller gets when a name breaks several rules.
 * Expansion validates the raw name first, then substitutes, then checks the expanded result for
 * repeated slashes and length.
 */
#include "rclcpp/detail/names.hpp"

#include <cctype>

#include "rclcpp/exceptions.hpp"

namespace rclcpp {
namespace detail {
namespace {

bool is_alnum_or_underscore(char c) {
  // The casts to unsigned char keep the ctype functions defined for bytes above 127.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool is_digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Index of the first token (after a '/' or at the start) that begins with a digit, or npos.
size_t token_starting_with_digit(const std::string& name) {
  // For example, "/a/1b" returns 3, and "9x" returns 0.
  for (size_t i = 0; i < name.size(); ++i) {
    if ((i == 0 || name[i - 1] == '/') && is_digit(name[i])) {
      return i;
    }
  }
  return std::string::npos;
}

// On failure, index points at the offending character. Inside {...} only alphanumerics and '_' are
// allowed until the closing '}', so a nested '{' is reported as a bad character.
std::string character_error(const std::string& name, size_t& index) {
  bool in_substitution = false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    index = i;
    if (is_alnum_or_underscore(c)) {
      continue;
    }
    if (in_substitution) {
      if (c == '}') {
        in_substitution = false;
        continue;
      }
      return "topic name must not contain characters other than alphanumerics, '_', '~', '{', or "
             "'}'";
    }
    if (c == '/') {
      continue;
    }
    if (c == '~') {
      if (i != 0) {
        return "topic name must not have tilde '~' unless it is the first character";
      }
      continue;
    }
    if (c == '{') {
      in_substitution = true;
      continue;
    }
    if (c == '}') {
      return "topic name must not have unmatched (unbalanced) curly braces '{}'";
    }
    return "topic name must not contain characters other than alphanumerics, '_', '~', '{', or '}'";
  }
  if (in_substitution) {
    // An unclosed brace is reported at the last character. For example, "foo/{bar" gives index 7.
    index = name.size() - 1;
    return "topic name must not have unmatched (unbalanced) curly braces '{}'";
  }
  return "";
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the pattern is not
  // expanded again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string fully_qualified(const std::string& node_name, const std::string& node_namespace) {
  // The root namespace is special-cased so the result is "/n" rather than "//n".
  return node_namespace == "/" ? "/" + node_name : node_namespace + "/" + node_name;
}

void validate_expanded(const std::string& expanded) {
  const size_t repeated = expanded.find("//");
  if (repeated != std::string::npos) {
    throw exceptions::InvalidServiceNameError(
        expanded.c_str(), "topic name must not contain repeated '/'", repeated + 1);
  }
  // Limits an expanded name to 247 characters.
  const size_t max_length = 255U - 8U;
  if (expanded.size() > max_length) {
    throw exceptions::InvalidServiceNameError(
        expanded.c_str(), "topic length should not exceed '255U - 8U'", max_length - 1);
  }
}

}  // namespace

void validate_node_name(const std::string& name) {
  auto fail = [&](const char* message, size_t index) {
    throw exceptions::InvalidNodeNameError(name.c_str(), message, index);
  };
  if (name.empty()) {
    fail("node name must not be empty", 0);
  }
  // Bad characters are checked before the leading digit, so "1-a" reports the '-' at index 1.
  for (size_t i = 0; i < name.size(); ++i) {
    if (!is_alnum_or_underscore(name[i])) {
      fail("node name must not contain characters other than alphanumerics or '_'", i);
    }
  }
  if (is_digit(name[0])) {
    fail("node name must not start with a number", 0);
  }
  if (name.size() > 255) {
    fail("node name length should not exceed '255'", 254);
  }
}

std::string normalize_namespace(const std::string& namespace_) {
  // A missing leading slash is added, so "" becomes "/" and "foo" becomes "/foo". Error indices
  // refer to this normalized string.
  const std::string ns = namespace_.empty() || namespace_[0] != '/' ? "/" + namespace_ : namespace_;
  auto fail = [&](const char* message, size_t index) {
    throw exceptions::InvalidNamespaceError(ns.c_str(), message, index);
  };
  if (ns == "/") {
    return ns;
  }
  if (ns.back() == '/') {
    fail("namespace must not end with a '/', unless only a '/'", ns.size() - 1);
  }
  for (size_t i = 0; i < ns.size(); ++i) {
    if (!is_alnum_or_underscore(ns[i]) && ns[i] != '/') {
      fail("namespace must not contain characters other than alphanumerics, '_', or '/'", i);
    }
  }
  const size_t repeated = ns.find("//");
  if (repeated != std::string::npos) {
    fail("namespace must not contain repeated '/'", repeated + 1);
  }
  const size_t digit = token_starting_with_digit(ns);
  if (digit != std::string::npos) {
    fail("namespace must not have a token that starts with a number", digit);
  }
  return ns;
}

std::string topic_name_error(const std::string& name, size_t& invalid_index) {
  invalid_index = 0;
  if (name.empty()) {
    return "topic name must not be empty string";
  }
  if (name.back() == '/') {
    invalid_index = name.size() - 1;
    return "topic name must not end with a forward slash";
  }
  std::string error = character_error(name, invalid_index);
  if (!error.empty()) {
    return error;
  }
  // For example, "~foo" fails at index 1, while "~" alone and "~/foo" pass.
  if (name[0] == '~' && name.size() > 1 && name[1] != '/') {
    invalid_index = 1;
    return "topic name must not have a tilde '~' that is not followed by a forward slash '/'";
  }
  const size_t digit = token_starting_with_digit(name);
  if (digit != std::string::npos) {
    invalid_index = digit;
    return "topic name token must not start with a number";
  }
  return "";
}

std::string expand_service_name(const std::string& name, const std::string& node_name,
                                const std::string& node_namespace) {
  size_t invalid_index = 0;
  const std::string error = topic_name_error(name, invalid_index);
  if (!error.empty()) {
    throw exceptions::InvalidServiceNameError(name.c_str(), error.c_str(), invalid_index);
  }
  const std::string node_fqn = fully_qualified(node_name, node_namespace);
  std::string expanded = name;
  // Private names expand against the node's full name. For example, "~/srv" with node "n" in "/ns"
  // becomes "/ns/n/srv".
  if (expanded[0] == '~') {
    expanded = node_fqn + expanded.substr(1);
  }
  expanded = replace_all(expanded, "{node}", node_name);
  expanded = replace_all(expanded, "{namespace}", node_namespace);
  expanded = replace_all(expanded, "{ns}", node_namespace);
  // Relative names are placed under the namespace: "srv" in "/ns" becomes "/ns/srv", and in "/" it
  // becomes "/srv".
  if (expanded[0] != '/') {
    expanded = (node_namespace == "/" ? "/" : node_namespace + "/") + expanded;
  }
  validate_expanded(expanded);
  return expanded;
}

}  // namespace detail
}  // namespace rclcpp
