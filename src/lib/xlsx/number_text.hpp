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

// Whether `text` is already the text that the cell text of its number is:
// an optional '-', an integer part without leading zeros, and an optional
// fraction that does not end in 0, with at most 15 digits in all. A double
// tells apart every decimal of at most 15 significant digits, so no
// shorter or closer digits lead back to the same number, and the shortest
// round-trip digits laid out positionally are these very characters.
bool is_shortest_decimal_text(std::string_view text);

// An unsigned decimal index with an optional '+'. nullopt when the text is
// not of that form; UINT64_MAX when it is but does not fit.
std::optional<std::uint64_t> parse_unsigned_index(std::string_view text);

}  // namespace gridpack
