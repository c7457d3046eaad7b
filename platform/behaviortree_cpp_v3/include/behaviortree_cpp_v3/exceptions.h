#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "behaviortree_cpp_v3/utils/strcat.hpp"

namespace BT {

// Base of the library's own errors. Several pieces of text are joined
// without separators: BehaviorTreeException("ID [", id, "] unknown").
class BehaviorTreeException : public std::exception {
 public:
  BehaviorTreeException(const StringView message) : message_(static_cast<std::string>(message)) {}

  template <typename... Pieces, typename = std::enable_if_t<(sizeof...(Pieces) > 1)>>
  BehaviorTreeException(const Pieces&... pieces) : message_(StrCat(pieces...)) {}

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A fault of the program: wrong tree structure, wrong use of the API.
class LogicError : public BehaviorTreeException {
 public:
  using BehaviorTreeException::BehaviorTreeException;
};

// A fault of the data or the environment met while running.
class RuntimeError : public BehaviorTreeException {
 public:
  using BehaviorTreeException::BehaviorTreeException;
};

}  // namespace BT
