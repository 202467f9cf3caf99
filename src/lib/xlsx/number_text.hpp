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

// The number of a decimal text that is already its own cell text, read in
// one pass without rendering anything: the text is laid out as cell texts
// lay numbers out (an optional '-', an integer part without leading zeros,
// an optional fraction that does not end in 0, no exponent) and
//  - is a text that is_shortest_decimal_text accepts, or
//  - is an integer below 2^53, which a double holds exactly and which is
//    rendered as that integer, or
//  - has 16 significant digits forming an integer below 2^53, at most 22
//    of them after the point, and reads as a double that no decimal of 15
//    or fewer digits reads as and to which no other 16-digit decimal is
//    nearer: then its digits are the shortest round-trip digits.
// nullopt for every other text, including ones that are their own cell
// text but that this reading cannot prove so (17 digits, for one): the
// caller then parses and renders them the general way. The number is the
// one parse_decimal_number gives.
std::optional<double> parse_own_text_number(std::string_view text);

// The cell text of a number whose stored text is longer than it: a sign,
// at most 16 integer digits, a point and at most 22 places.
struct ShortNumberText {
  char bytes[48];
  std::uint8_t size = 0;
  std::string_view view() const { return std::string_view(bytes, size); }
};

// The number of a decimal text of 16 to 19 significant digits, laid out as
// cell texts lay numbers out but for trailing zeros (an optional '-', an
// integer part of at most 15 digits without leading zeros, a fraction of
// at most 22 places past its first 15 significant digits, no exponent),
// whose shortest round-trip digits number 15 or fewer: writers store such
// numbers with 16 or 17 digits ("527.1799999999999", "0.30000000000000004"
// when shorter digits read the same). Writes those digits to `shortest`,
// laid out as append_float_text lays them out. The number is the one
// parse_decimal_number gives. nullopt for every other text, which the
// caller parses and renders the general way.
//
// Only the decimals of 15 digits next to the text on either side can read
// as its double: a double is narrower than their spacing, and no two
// decimals of 15 or fewer digits read as one double, so the one that does,
// without its trailing zeros, is the shortest.
std::optional<double> parse_rounded_number(std::string_view text, ShortNumberText& shortest);

// An unsigned decimal index with an optional '+'. nullopt when the text is
// not of that form; UINT64_MAX when it is but does not fit.
std::optional<std::uint64_t> parse_unsigned_index(std::string_view text);

}  // namespace gridpack
