// Error values and results.
//
// An Error carries an outermost message and, optionally, the error it wraps
// as its cause. Only the outermost message is ever shown to the user; the
// causes exist for diagnostics and tests. Errors travel as values through
// Result<T>; nothing in the conversion library throws across a module
// boundary.
#pragma once

#include "core/expected.hpp"
#include <memory>
#include <string>
#include <utility>

namespace gridpack {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause)
      : message_(std::move(message)),
        cause_(std::make_shared<const Error>(std::move(cause))) {}

  // The outermost message: the last context added, or the error's own text.
  const std::string& message() const { return message_; }

  // The wrapped error, or nullptr when this error wraps nothing.
  const Error* cause() const { return cause_.get(); }

  // Every message of the chain, outermost first, joined by ": ".
  std::string chain() const {
    std::string out = message_;
    for (const Error* e = cause(); e != nullptr; e = e->cause()) {
      out += ": ";
      out += e->message_;
    }
    return out;
  }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;  // Shared so that errors stay cheap to copy.
};

template <typename T>
using Result = std::expected<T, Error>;

// Result of an operation that yields no value.
using Status = Result<void>;

// The failed result with the given message.
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}

// The failed result wrapping `cause` under a context message.
inline std::unexpected<Error> fail(std::string message, Error cause) {
  return std::unexpected<Error>(Error(std::move(message), std::move(cause)));
}

// Wraps a failed result's error under `context`; a success passes unchanged.
// Used at the one layer that calls an outside facility.
template <typename T>
Result<T> with_context(Result<T> result, std::string context) {
  if (result) return result;
  return std::unexpected<Error>(Error(std::move(context), std::move(result).error()));
}

}  // namespace gridpack

#define GRIDPACK_CONCAT_INNER(a, b) a##b
#define GRIDPACK_CONCAT(a, b) GRIDPACK_CONCAT_INNER(a, b)

// Returns the error of `expr` (a Result) from the enclosing function.
#define GRIDPACK_TRY(expr)                                              \
  do {                                                                  \
    auto&& gridpack_try_result = (expr);                                \
    if (!gridpack_try_result)                                           \
      return std::unexpected<::gridpack::Error>(                        \
          std::move(gridpack_try_result).error());                      \
  } while (false)

// Declares `lhs` from the value of `expr`, or returns its error.
#define GRIDPACK_ASSIGN_OR_RETURN(lhs, expr) \
  GRIDPACK_ASSIGN_OR_RETURN_IMPL(GRIDPACK_CONCAT(gridpack_result_, __LINE__), lhs, expr)
#define GRIDPACK_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)                              \
  auto tmp = (expr);                                                                \
  if (!tmp) return std::unexpected<::gridpack::Error>(std::move(tmp).error()); \
  lhs = std::move(*tmp)
