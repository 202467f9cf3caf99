// The kind of an error chain: what decides it, wherever it sits.
#include <gtest/gtest.h>

#include <string>

#include "core/error.hpp"

namespace gridpack {
namespace {

// Rows nest errors from the outermost inwards. Out of memory, interrupted and internal decide the
// kind at whatever depth they sit, the outermost of them winning; failing those, the outermost
// named kind decides, and a chain that names none counts as a conversion error decided by its
// outermost message.
TEST(ErrorKind, OfAChainAndTheErrorThatDecidesIt) {
  const struct {
    const char* name;
    Error error;
    ErrorKind kind;
    const char* deciding;  // The message of deciding().
  } cases[] = {
      {"none named", Error("a", Error("b")), ErrorKind::conversion, "a"},
      {"context keeps the kind it wraps", Error("a", Error(ErrorKind::input, "b", Error("c"))), ErrorKind::input,
       "b"},
      {"the outermost named kind", Error(ErrorKind::output, "a", Error(ErrorKind::input, "b")), ErrorKind::output,
       "a"},
      {"out of memory under a named kind", Error(ErrorKind::input, "a", Error::out_of_memory("b")),
       ErrorKind::out_of_memory, "Out of memory"},
      {"interrupted under context", Error("a", Error::interrupted()), ErrorKind::interrupted, "Interrupted"},
      {"internal under context", Error("a", Error::internal("b")), ErrorKind::internal, "b"},
      {"the outermost stop kind wins", Error("a", Error(ErrorKind::internal, "b", Error::out_of_memory("c"))),
       ErrorKind::internal, "b"},
      {"a stop kind beats a named kind outside it", Error(ErrorKind::output, "a", Error::interrupted()),
       ErrorKind::interrupted, "Interrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.kind(), c.kind);
    // Tells apart rows that the kind alone cannot: for internal "b" wrapped in "a", the deciding
    // message must be "b", not the outer context.
    EXPECT_EQ(c.error.deciding().message(), c.deciding);
  }
}

}  // namespace
}  // namespace gridpack
