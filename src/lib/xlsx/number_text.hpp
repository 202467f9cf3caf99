// Decimal number texts of cell values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gridpack {

// The correctly rounded double of a decimal text: an optional sign, digits
// with an optional fraction and exponent ("1.", ".5" and "2E+3" included),
// or inf, infinity or nan in any letter case. A magnitude beyond the double
// range gives infinity, one below it zero. Nothing else is accepted: no
// white space, no hexadecimal, no digit grouping.
std::optional<double> parse_decimal_number(std::string_view text);

// An unsigned decimal index with an optional '+'. nullopt when the text is
// not of that form; UINT64_MAX when it is but does not fit.
std::optional<std::uint64_t> parse_unsigned_index(std::string_view text);

}  // namespace gridpack
