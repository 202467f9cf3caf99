// Reading of the unsigned integer option values (sheet index, rows to skip,
// batch size): an optional "+" and decimal digits, up to 2^64 - 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.hpp"

namespace gridpack::cli {

// The value of `word`, or an error whose message is the reason shown to the
// user: "cannot parse integer from empty string", "invalid digit found in
// string" or "number too large to fit in target type". Characters are read
// left to right and the first problem met decides the reason.
Result<std::uint64_t> read_unsigned(std::string_view word);

}  // namespace gridpack::cli
