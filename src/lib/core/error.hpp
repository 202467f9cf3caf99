// Error values and results.
//
// An Error carries an outermost message and, optionally, the error it wraps
// as its cause. The executable prints the outermost message and then every
// cause, outermost first, so each cause says what failed and where (a path,
// a part, a row) in words a user can act on. Errors travel as values through
// Result<T>; nothing in the conversion library throws across a module
// boundary.
#pragma once

#include "core/expected.hpp"
#include <memory>
#include <string>
#include <utility>

namespace gridpack {

// What kind of failure an error is: what decides how a caller reacts to
// it (the program's exit status among others). An error that names no kind
// of its own takes the kind of what it wraps; see Error::kind().
enum class ErrorKind : unsigned char {
  conversion,     // The conversion could not be done; no kind more precise was named.
  usage,          // What was asked cannot be done as asked (options that exclude each other).
  input,          // The workbook cannot be opened or read.
  output,         // The output cannot be created or written.
  out_of_memory,  // Memory, or a thread, could not be had.
  interrupted,    // The caller cancelled the conversion.
  internal,       // The program itself went wrong (a thread that ended abnormally).
};

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause)
      : message_(std::move(message)),
        cause_(std::make_shared<const Error>(std::move(cause))) {}
  Error(ErrorKind kind, std::string message) : message_(std::move(message)), kind_(kind) {}
  Error(ErrorKind kind, std::string message, Error cause) : Error(std::move(message), std::move(cause)) {
    kind_ = kind;
  }

  // The program itself went wrong (a writer thread that ended abnormally):
  // reported with its own message alone, however much context is added
  // around it.
  static Error internal(std::string message) { return Error(ErrorKind::internal, std::move(message)); }

  // Memory that could not be had, or a thread that could not be started:
  // "Out of memory", wrapping `what` was being allocated or started (with
  // its size where known), which wraps the system's reason when there is
  // one. Context added around it is dropped again by deciding(), so the
  // user reads one message for it wherever it arose.
  static Error out_of_memory(std::string what) {
    return Error(ErrorKind::out_of_memory, kOutOfMemory, Error(std::move(what)));
  }
  static Error out_of_memory(std::string what, Error reason) {
    return Error(ErrorKind::out_of_memory, kOutOfMemory, Error(std::move(what), std::move(reason)));
  }
  static constexpr const char* kOutOfMemory = "Out of memory";

  // A conversion cancelled by its caller: "Interrupted".
  static Error interrupted() { return Error(ErrorKind::interrupted, kInterrupted); }
  static constexpr const char* kInterrupted = "Interrupted";

  // The error of the chain whose kind is the chain's: the first, outermost
  // first, that is out of memory, interrupted or internal, wherever it
  // sits, since those end any conversion the same way; else the first that
  // names any kind; else this one.
  const Error& deciding() const {
    const Error* named = nullptr;
    for (const Error* e = this; e != nullptr; e = e->cause()) {
      switch (e->kind_) {
        case ErrorKind::out_of_memory:
        case ErrorKind::interrupted:
        case ErrorKind::internal: return *e;
        case ErrorKind::conversion: break;
        case ErrorKind::usage:
        case ErrorKind::input:
        case ErrorKind::output:
          if (named == nullptr) named = e;
          break;
      }
    }
    return named != nullptr ? *named : *this;
  }

  // The kind of the whole chain: that of deciding().
  ErrorKind kind() const { return deciding().kind_; }

  // The kind this error was made with, whatever it wraps.
  ErrorKind own_kind() const { return kind_; }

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
  ErrorKind kind_ = ErrorKind::conversion;
};

// A value of type T or the Error that prevented it: expected<T, Error> with
// one addition, [[nodiscard]], so that no caller can drop an error by
// ignoring a return value. Everything else is expected's own interface.
template <typename T>
class [[nodiscard]] Result : public expected<T, Error> {
  using Base = expected<T, Error>;

 public:
  using Base::Base;
  using Base::operator=;

  Result() = default;
  Result(const Result&) = default;
  Result(Result&&) = default;
  Result& operator=(const Result&) = default;
  Result& operator=(Result&&) = default;
  ~Result() = default;

  // A non-const lvalue copies like a const one. Without this, expected's
  // constructor from any value would take it for T's value whenever T can
  // be built from a Result (a Result<bool> from its operator bool).
  Result(Result& other) : Base(static_cast<const Base&>(other)) {}

  Result(const Base& other) : Base(other) {}
  Result(Base&& other) : Base(std::move(other)) {}
};

// Result of an operation that yields no value.
using Status = Result<void>;

// The failed result with the given message.
[[nodiscard]] inline unexpected<Error> fail(std::string message) {
  return unexpected<Error>(Error(std::move(message)));
}

// The failed result wrapping `cause` under a context message.
[[nodiscard]] inline unexpected<Error> fail(std::string message, Error cause) {
  return unexpected<Error>(Error(std::move(message), std::move(cause)));
}

// The same, for an error of the given kind.
[[nodiscard]] inline unexpected<Error> fail(ErrorKind kind, std::string message) {
  return unexpected<Error>(Error(kind, std::move(message)));
}
[[nodiscard]] inline unexpected<Error> fail(ErrorKind kind, std::string message, Error cause) {
  return unexpected<Error>(Error(kind, std::move(message), std::move(cause)));
}

// Wraps a failed result's error under `context`; a success passes unchanged.
// Used at the one layer that calls an outside facility.
template <typename T>
Result<T> with_context(Result<T> result, std::string context) {
  if (result) return result;
  return unexpected<Error>(Error(std::move(context), std::move(result).error()));
}

}  // namespace gridpack

#define GRIDPACK_CONCAT_INNER(a, b) a##b
#define GRIDPACK_CONCAT(a, b) GRIDPACK_CONCAT_INNER(a, b)

// Returns the error of `expr` (a Result) from the enclosing function.
#define GRIDPACK_TRY(expr)                                              \
  do {                                                                  \
    auto&& gridpack_try_result = (expr);                                \
    if (!gridpack_try_result)                                           \
      return ::gridpack::unexpected<::gridpack::Error>(                        \
          std::move(gridpack_try_result).error());                      \
  } while (false)

// Declares `lhs` from the value of `expr`, or returns its error.
#define GRIDPACK_ASSIGN_OR_RETURN(lhs, expr) \
  GRIDPACK_ASSIGN_OR_RETURN_IMPL(GRIDPACK_CONCAT(gridpack_result_, __LINE__), lhs, expr)
#define GRIDPACK_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)                              \
  auto tmp = (expr);                                                                \
  if (!tmp) return ::gridpack::unexpected<::gridpack::Error>(std::move(tmp).error()); \
  lhs = std::move(*tmp)
