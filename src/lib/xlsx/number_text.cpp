#include "xlsx/number_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/compiler.hpp"
#include "core/swar_digits.hpp"
#include "core/text_word.hpp"
#include "core/uint128.hpp"
#include "workbook/decimal_number.hpp"

namespace gridpack::xlsx {
namespace {

constexpr std::uint64_t kPowersOfTenU64[] = {1u,
                                             10u,
                                             100u,
                                             1'000u,
                                             10'000u,
                                             100'000u,
                                             1'000'000u,
                                             10'000'000u,
                                             100'000'000u,
                                             1'000'000'000u,
                                             10'000'000'000u,
                                             100'000'000'000u,
                                             1'000'000'000'000u,
                                             10'000'000'000'000u,
                                             100'000'000'000'000u,
                                             1'000'000'000'000'000u};

// Reads the run of digits at p (before `end`) onto `mantissa`, eight at a
// time while it can, and returns the byte after it. Past 19 digits the
// mantissa wraps: callers count the digits.
GRIDPACK_ALWAYS_INLINE const char* read_digit_run(const char* p, const char* end, std::uint64_t& mantissa) {
  while (end - p >= 8) {
    const std::uint64_t chunk = load_text_word(p);
    if (!eight_digits(chunk)) break;
    mantissa = mantissa * 100'000'000u + eight_digits_value(chunk);
    p += 8;
  }
  while (p != end) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    mantissa = mantissa * 10 + digit;
    ++p;
  }
  return p;
}

// How many decimal zeros end `value` (nonzero).
std::size_t trailing_decimal_zeros(std::uint64_t value) {
  std::size_t zeros = 0;
  if (value % 100'000'000u == 0) value /= 100'000'000u, zeros += 8;
  if (value % 10'000u == 0) value /= 10'000u, zeros += 4;
  if (value % 100u == 0) value /= 100u, zeros += 2;
  if (value % 10u == 0) value /= 10u, zeros += 1;
  return zeros;
}

// `value` / 10^power for a power from 1 to 4, each a division by a constant.
std::uint64_t divide_by_power_of_ten(std::uint64_t value, std::size_t power) {
  switch (power) {
    case 1: return value / 10u;
    case 2: return value / 100u;
    case 3: return value / 1'000u;
    default: return value / 10'000u;
  }
}

// Powers of five up to 5^26, the largest scale a long fraction may have
// (22 places up to its 15th digit, 4 digits past it).
constexpr std::size_t kMaxLongScale = kMaxExactScale + 4;
constexpr auto kPowersOfFive = [] {
  std::array<std::uint64_t, kMaxLongScale + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

// For each scale s, the largest biased exponent of a double whose spacing
// 2^(exponent - 1075) is less than 10^-s. 2^u < 10^-s exactly when 2^-u
// exceeds 10^s = 5^s * 2^s, whose bit width w puts it at or above
// 2^(w-1) and below 2^w: exactly when -u is at least w.
constexpr auto kSpacingBelowPlaceExponent = [] {
  std::array<int, kMaxExactScale + 1> exponents{};
  for (std::size_t scale = 0; scale < exponents.size(); ++scale) {
    exponents[scale] = 1075 - static_cast<int>(std::bit_width(kPowersOfFive[scale]) + scale);
  }
  return exponents;
}();

// Whether the spacing of the positive doubles next to `x` (a positive
// double) is less than 10^-scale (scale at most 22). Those above x are
// that far apart, and those below it too or half as far.
bool spacing_below_place(double x, std::size_t scale) {
  const auto biased_exponent = static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 52);
  return biased_exponent <= kSpacingBelowPlaceExponent[scale];
}

// The decimals N / 10^scale (N below 2^64) that read as one positive double
// x = m * 2^q, told exactly. A decimal reads as x when it lies between the
// midpoints of x and its neighbouring doubles, (4m - 2) * 2^(q-2) and
// (4m + 2) * 2^(q-2) ((4m - 1) * 2^(q-2) below a power of two, whose lower
// neighbour is nearer), or on one of them when m is even. Both sides of
// every comparison are scaled to integers: N * 2^a against
// B * 5^scale * 2^b, with a - b = -(q - 2 + scale).
class DecimalsOfDouble {
 public:
  // Describes the decimals of `x` at `scale` (at most kMaxLongScale).
  // False when x is not a positive normal double or lies so far from
  // 10^-scale * 2^64 that the scaled integers would not fit in 128 bits
  // (never for the double of a decimal of 16 to 19 digits at these scales).
  bool set(double x, std::size_t scale) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased_exponent = static_cast<int>(bits >> 52);
    if (biased_exponent == 0 || biased_exponent > 2046) return false;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // The midpoints' exponent, times 10^scale.
    const int exponent = biased_exponent - 1075 - 2 + static_cast<int>(scale);
    // With N below 2^64 and B * 5^scale below 2^117, shifts up to 63 and 7
    // keep both sides below 2^128.
    if (exponent < -63 || exponent > 7) return false;
    decimal_shift_ = exponent < 0 ? static_cast<unsigned>(-exponent) : 0;
    const unsigned double_shift = exponent > 0 ? static_cast<unsigned>(exponent) : 0;
    const Uint128 five = kPowersOfFive[scale];
    upper_ = (static_cast<Uint128>(4 * m + 2) * five) << double_shift;
    center_ = (static_cast<Uint128>(4 * m) * five) << double_shift;
    const std::uint64_t lower = m == (std::uint64_t{1} << 52) ? 4 * m - 1 : 4 * m - 2;
    lower_ = (static_cast<Uint128>(lower) * five) << double_shift;
    even_ = m % 2 == 0;
    return true;
  }

  // Where numerator / 10^scale lies: below the decimals that read as x
  // (-1), among them (0) or above them (1).
  int locate(std::uint64_t numerator) const {
    const Uint128 scaled = static_cast<Uint128>(numerator) << decimal_shift_;
    if (scaled > upper_ || (scaled == upper_ && !even_)) return 1;
    if (scaled < lower_ || (scaled == lower_ && !even_)) return -1;
    return 0;
  }

  // Whether numerator / 10^scale is the decimal nearest x of those whose
  // last place is 10^-scale: it lies less than half of 10^-scale from x, or
  // just half (halfway between two) with an even last digit, the one that
  // rounding x to nearest, ties to even, gives.
  bool is_nearest(std::uint64_t numerator) const {
    const Uint128 scaled = static_cast<Uint128>(numerator) << decimal_shift_;
    const Uint128 distance =
        scaled > center_ ? scaled - center_ : center_ - scaled;  // 2^a times the distance.
    const Uint128 half_unit = Uint128{1} << decimal_shift_;      // Twice as much.
    return 2 * distance < half_unit || (2 * distance == half_unit && numerator % 2 == 0);
  }

 private:
  Uint128 lower_ = 0;
  Uint128 upper_ = 0;
  Uint128 center_ = 0;  // x itself.
  unsigned decimal_shift_ = 0;
  bool even_ = false;
};

// The double that mantissa / 10^scale (mantissa at least 2^53, or scale
// past 22) reads as, with its decimals set in `decimals`. The quotient of
// the rounded mantissa by the powers of ten lies within a few units in the
// last place of it; the exact comparisons then step to it. False when they
// do not reach it within a few steps.
bool find_double(std::uint64_t mantissa, std::size_t scale, double& magnitude, DecimalsOfDouble& decimals) {
  double guess = static_cast<double>(mantissa);
  if (scale > kMaxExactScale) guess /= kExactPowersOfTen[scale - kMaxExactScale];
  guess /= kExactPowersOfTen[std::min(scale, kMaxExactScale)];
  for (int step = 0; step < 4; ++step) {
    if (!decimals.set(guess, scale)) return false;
    const int side = decimals.locate(mantissa);
    if (side == 0) {
      magnitude = guess;
      return true;
    }
    // The next double up or down: positive doubles order as their bits.
    const auto bits = std::bit_cast<std::uint64_t>(guess);
    guess = std::bit_cast<double>(side > 0 ? bits + 1 : bits - 1);
  }
  return false;
}

// The general way, for texts the reading below does not settle: the
// number of any decimal text, its cell text rendered from it.
GRIDPACK_NOINLINE NumberTextForm read_generally(std::string_view text, double& number) {
  const std::optional<double> parsed = parse_decimal_number(text);
  if (!parsed) return NumberTextForm::invalid;
  number = *parsed;
  return NumberTextForm::general;
}

// A text laid out as cell texts lay numbers out but for trailing zeros, with
// a fraction and 16 to 19 significant `digits` (their value `mantissa`) and
// `scale` places.
GRIDPACK_NOINLINE NumberTextForm read_long_fraction(std::string_view text, bool negative,
                                                    std::uint64_t mantissa, std::size_t digits,
                                                    std::size_t scale, bool trailing_zero, double& number,
                                                    ShortNumberText& shortest) {
  const std::size_t dropped = digits - 15;  // Significant digits past the 15th.
  // Those digits all in the fraction, and the 15th at most 22 places after
  // the point: the decimals of 15 digits are exact quotients.
  if (scale < dropped || scale - dropped > kMaxExactScale) return read_generally(text, number);
  const std::size_t kept_scale = scale - dropped;
  // The text's double, correctly rounded: one exact division when both
  // operands are exact (16 digits, mostly), else found by exact comparisons.
  double magnitude = 0;
  DecimalsOfDouble decimals;
  if (mantissa < kExactIntegerLimit && scale <= kMaxExactScale) {
    magnitude = exact_quotient(mantissa, scale);
    if (!decimals.set(magnitude, scale)) return read_generally(text, number);
  } else if (!find_double(mantissa, scale, magnitude, decimals)) {
    return read_generally(text, number);
  }
  number = negative ? -magnitude : magnitude;
  // The decimals of 15 digits on either side of the text, in units of
  // 10^-kept_scale: the text cut after its 15th significant digit, and that
  // plus one unit.
  std::uint64_t kept = divide_by_power_of_ten(mantissa, dropped);
  const std::uint64_t unit = kPowersOfTenU64[dropped];
  bool round_up = false;
  if (decimals.locate(kept * unit) != 0) {
    if (decimals.locate(kept * unit + unit) != 0) {
      // No decimal of 15 or fewer digits reads as the double, which the
      // text's 16 or 17 digits do. When no decimal of 16 digits does either
      // (for 17), the shortest digits number as many as the text's, and of
      // those, the shortest round trip takes the ones nearest the double.
      if (trailing_zero || digits > 17) return NumberTextForm::general;
      if (digits == 17) {
        const std::uint64_t cut = mantissa - mantissa % 10;
        if (decimals.locate(cut) == 0 || decimals.locate(cut + 10) == 0) return NumberTextForm::general;
      }
      return decimals.is_nearest(mantissa) ? NumberTextForm::own : NumberTextForm::general;
    }
    ++kept;
    round_up = true;
  }
  // The decimal's trailing zeros are the cut text's trailing zeros, or,
  // rounding up, its trailing nines, which the carry turns into zeros.
  const std::size_t zeros = trailing_decimal_zeros(kept);
  char* const out = shortest.bytes;
  if (zeros >= kept_scale) {
    // A whole number, written from its value (rounding up, the carry may
    // have reached the integer part, even made it longer).
    char* const digits_start = out + (negative ? 1 : 0);
    out[0] = '-';
    const auto [digits_end, ec] =
        std::to_chars(digits_start, out + sizeof shortest.bytes, kept / kPowersOfTenU64[kept_scale]);
    shortest.size = static_cast<std::uint8_t>(digits_end - out);
  } else {
    // The cut text without its trailing zeros (or nines), its last digit
    // raised by one when rounding up.
    const auto size = text.size() - dropped - zeros;
    std::memcpy(out, text.data(), size);
    if (round_up) ++out[size - 1];
    shortest.size = static_cast<std::uint8_t>(size);
  }
  return NumberTextForm::shortened;
}

}  // namespace

NumberTextForm read_number_text(std::string_view text, double& number, ShortNumberText& shortest) {
  const char* const end = text.data() + text.size();
  const char* p = text.data();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // The integer part, without leading zeros.
  const char* const integer_start = p;
  std::uint64_t mantissa = 0;
  p = read_digit_run(p, end, mantissa);
  const auto integer_digits = static_cast<std::size_t>(p - integer_start);
  if (integer_digits == 0 || (integer_digits > 1 && *integer_start == '0')) {
    return read_generally(text, number);
  }
  if (p == end) {
    // An integer: below 2^53, the double holds it and renders it as itself.
    if (integer_digits > 16 || mantissa >= kExactIntegerLimit) return read_generally(text, number);
    const auto magnitude = static_cast<double>(mantissa);
    number = negative ? -magnitude : magnitude;
    return NumberTextForm::own;
  }
  if (*p != '.') return read_generally(text, number);
  const char* const fraction_start = ++p;
  // The significant digits start with the integer part, or after the
  // zeros that follow "0.".
  const bool whole_part = mantissa != 0;
  if (!whole_part) {
    while (p != end && *p == '0') ++p;
  }
  const char* const significant_start = whole_part ? integer_start : p;
  p = read_digit_run(p, end, mantissa);
  if (p != end || p == fraction_start) return read_generally(text, number);
  const auto scale = static_cast<std::size_t>(end - fraction_start);
  // The significant digits, not the point.
  const auto digits = static_cast<std::size_t>(end - significant_start) - (whole_part ? 1 : 0);
  const bool trailing_zero = end[-1] == '0';
  if (digits > 15) {
    if (digits > 19) return read_generally(text, number);  // The mantissa wrapped.
    // Sixteen digits, the last not 0, whose double x the exact quotient
    // gives, with doubles around x spaced by less than 10^-scale: the text
    // lies within half that spacing of x, so less than half of 10^-scale:
    // no other decimal of 16 digits is as near. The decimals of 15 digits
    // next to it lie at least 10^-scale from the text, so more than half
    // the spacing from x: none reads as x. The text is its own.
    if (digits == 16 && !trailing_zero && mantissa < kExactIntegerLimit && scale <= kMaxExactScale) {
      const double magnitude = exact_quotient(mantissa, scale);
      if (spacing_below_place(magnitude, scale)) {
        number = negative ? -magnitude : magnitude;
        return NumberTextForm::own;
      }
    }
    return read_long_fraction(text, negative, mantissa, digits, scale, trailing_zero, number, shortest);
  }
  // At most 15 significant digits: both operands of the quotient are exact.
  if (trailing_zero || scale > kMaxExactScale) return read_generally(text, number);
  const double magnitude = exact_quotient(mantissa, scale);
  number = negative ? -magnitude : magnitude;
  return NumberTextForm::own;
}

std::optional<std::uint64_t> parse_unsigned_index(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Up to 19 digits never pass 2^64: no overflow to watch for (shared-string
  // indexes of every text cell take this way).
  if (text.size() <= 19) {
    std::uint64_t value = 0;
    for (const char c : text) {
      const unsigned digit = static_cast<unsigned>(c - '0');
      if (digit > 9) return std::nullopt;
      value = value * 10 + digit;
    }
    return value;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
    else value = value * 10 + digit;
  }
  return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

}  // namespace gridpack::xlsx
