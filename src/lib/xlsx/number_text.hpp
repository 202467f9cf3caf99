// Decimal number texts of cell values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "workbook/decimal_number.hpp"

namespace gridpack::xlsx {

// Read by the workbook layer's reading, shared with the batch workers.
using gridpack::parse_decimal_number;

// The cell text of a number whose stored text is longer than it: a sign,
// at most 16 integer digits, a point and at most 22 places.
struct ShortNumberText {
  char bytes[48];
  std::uint8_t size = 0;
  std::string_view view() const { return std::string_view(bytes, size); }
};

// What read_number_text found a stored number text to be.
enum class NumberTextForm : std::uint8_t {
  invalid,    // Not a decimal number.
  own,        // The number's cell text is the text itself.
  shortened,  // The number's cell text is shorter: the one written to `shortest`.
  general,    // The number's cell text must be rendered from the number.
};

// Reads a stored number text once, digits included, and tells how its cell
// text comes about; sets `number` to the number parse_decimal_number gives
// unless the text is invalid.
//
// The text is its own cell text when it is laid out as cell texts lay
// numbers out (an optional '-', an integer part without leading zeros, an
// optional fraction that does not end in 0, no exponent) and
//  - is an integer below 2^53, which a double holds exactly and which is
//    rendered as that integer, or
//  - has at most 15 significant digits and at most 22 places: a double
//    tells apart every decimal of at most 15 significant digits, so no
//    shorter or closer digits lead back to its number, or
//  - has 16 or 17 significant digits, an integer part of at most 15
//    digits and its 15th significant digit at most 22 places after the
//    point, reads as a double that no decimal of fewer digits reads as,
//    and is of the decimals with as many digits the one nearest that
//    double (halfway between two, the one with an even last digit): then
//    its digits are the shortest round-trip digits, as a shortest round
//    trip picks them. Exact integer comparisons decide this.
// It is `shortened` when it has 16 to 19 significant digits, an integer
// part of at most 15 digits, its 15th significant digit at most 22 places
// after the point, and no exponent (trailing zeros allowed), and a decimal
// of 15 or fewer digits reads as its double: writers store such numbers
// with 16 or 17 digits ("527.1799999999999", "0.30000000000000000"). Only
// the decimals of 15 digits next to the text on either side can read as
// its double: a double is narrower than their spacing, and no two decimals
// of 15 or fewer digits read as one double, so the one that does, without
// its trailing zeros, is the shortest. `shortest` then holds it, laid out as
// append_float_text lays it out.
//
// Every other decimal text is `general`, and so are texts this reading
// cannot prove to be of the other forms; the caller renders their number.
NumberTextForm read_number_text(std::string_view text, double& number, ShortNumberText& shortest);

// An unsigned decimal index with an optional '+'. nullopt when the text is
// not of that form; UINT64_MAX when it is but does not fit.
std::optional<std::uint64_t> parse_unsigned_index(std::string_view text);

}  // namespace gridpack::xlsx
