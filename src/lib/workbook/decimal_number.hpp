// Decimal number texts read as doubles, correctly rounded: the one reading
// of a number's text that the readers and the batch workers share.
#pragma once

#include <cstddef>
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

// Powers of ten that doubles hold exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::size_t kMaxExactScale = 22;
inline constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;  // Doubles hold every integer below.

// The correctly rounded double of mantissa / 10^scale: both operands are
// exact doubles (mantissa below 2^53, scale at most 22), so the one
// rounding of the division is the only one.
inline double exact_quotient(std::uint64_t mantissa, std::size_t scale) {
  return static_cast<double>(mantissa) / kExactPowersOfTen[scale];
}

}  // namespace gridpack
