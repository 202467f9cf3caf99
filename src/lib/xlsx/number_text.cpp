#include "xlsx/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/ascii.hpp"
#include "core/text_word.hpp"

namespace gridpack {
namespace {

// Whether `text` is digits with an optional fraction and exponent: the form
// that from_chars may have found out of range.
bool is_decimal_form(std::string_view text) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == exponent_start) return false;
  }
  return i == text.size();
}

// Powers of ten that doubles hold exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::size_t kMaxExactScale = 22;
constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;  // Doubles hold every integer below.

// The correctly rounded double of mantissa / 10^scale: both operands are
// exact doubles (mantissa below 2^53, scale at most 22), so the one
// rounding of the division is the only one.
double exact_quotient(std::uint64_t mantissa, std::size_t scale) {
  return static_cast<double>(mantissa) / kExactPowersOfTen[scale];
}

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

constexpr std::uint64_t kFifteenDigitLimit = 1'000'000'000'000'000u;    // 10^15: below it, at most 15 digits.
constexpr std::uint64_t kSixteenDigitLimit = 10'000'000'000'000'000u;    // 10^16.
constexpr std::uint64_t kNineteenDigitLimit = 10'000'000'000'000'000'000u;  // 10^19.

// Whether the eight bytes of `chunk` (in text order from its lowest byte)
// are all ASCII digits: each byte's high nibble is 3, also after adding 6,
// which carries into it from the low nibbles 10 to 15.
bool eight_digits(std::uint64_t chunk) {
  constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u;
  constexpr std::uint64_t kThrees = 0x3030303030303030u;
  return (chunk & kHighNibbles) == kThrees && ((chunk + 0x0606060606060606u) & kHighNibbles) == kThrees;
}

// The value of eight digits: neighbouring digits are joined into values of
// two, then four, then eight digits, each step one multiplication that
// scales the first of every pair and adds the second in place.
std::uint64_t eight_digit_value(std::uint64_t chunk) {
  chunk -= 0x3030303030303030u;
  chunk = (chunk * (10 * 256 + 1)) >> 8;                                          // Two digits a byte.
  chunk = ((chunk & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;              // Four digits a 16-bit lane.
  chunk = ((chunk & 0x0000FFFF0000FFFFu) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;  // Eight digits.
  return chunk & 0xFFFFFFFFu;
}

// Reads the run of digits at p (before `end`) onto `mantissa`, eight at a
// time while it can. Returns the byte after the run, or nullptr once
// `mantissa` reaches kLimit (a power of ten from 10^9 to 10^19).
template <std::uint64_t kLimit>
const char* read_digits(const char* p, const char* end, std::uint64_t& mantissa) {
  while (end - p >= 8) {
    const std::uint64_t chunk = load_text_word(p);
    if (!eight_digits(chunk)) break;
    if (mantissa >= kLimit / 100'000'000u) return nullptr;  // Eight more digits would pass kLimit.
    mantissa = mantissa * 100'000'000u + eight_digit_value(chunk);
    p += 8;
  }
  while (p < end && static_cast<unsigned>(*p - '0') < 10) {
    if (mantissa >= kLimit / 10) return nullptr;  // One more digit would reach kLimit.
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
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

}  // namespace

std::optional<double> parse_own_text_number(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  // The integer part: no leading zero, and (like the whole text) at most
  // 16 significant digits.
  const char* const integer_start = p;
  std::uint64_t mantissa = 0;
  p = read_digits<kSixteenDigitLimit>(p, end, mantissa);
  if (p == nullptr) return std::nullopt;
  const auto integer_digits = static_cast<std::size_t>(p - integer_start);
  if (integer_digits == 0 || (integer_digits > 1 && *integer_start == '0')) return std::nullopt;
  // The fraction: at most 22 digits and a last digit other than 0.
  std::size_t scale = 0;
  if (p < end) {
    if (*p != '.') return std::nullopt;
    const char* const fraction_start = ++p;
    p = read_digits<kSixteenDigitLimit>(p, end, mantissa);
    if (p == nullptr) return std::nullopt;
    scale = static_cast<std::size_t>(p - fraction_start);
    if (p != end || scale == 0 || scale > kMaxExactScale || p[-1] == '0') return std::nullopt;
  }
  if (mantissa >= kExactIntegerLimit) return std::nullopt;
  const double magnitude = exact_quotient(mantissa, scale);
  const double number = negative ? -magnitude : magnitude;
  const std::size_t positions = (integer_digits == 1 && *integer_start == '0' ? 0 : integer_digits) + scale;
  // At most 15 digits (the rule of is_shortest_decimal_text), or an integer.
  if (positions <= 15 || scale == 0) return number;
  if (mantissa < 1'000'000'000'000'000u) return std::nullopt;  // Fewer than 16 significant digits.
  // 16 significant digits. Another 16-digit decimal is nearer the double
  // unless the text lies within half a last-digit unit of it. In those
  // units the distance is magnitude * 10^scale - mantissa, which the fused
  // multiply-add gives with one rounding; the margin below 0.5 covers that
  // rounding.
  const double distance = std::fma(magnitude, kExactPowersOfTen[scale], -static_cast<double>(mantissa));
  if (!(std::fabs(distance) < 0.4375)) return std::nullopt;
  // The decimals of 15 digits nearest the text are its neighbours on the
  // grid ten units wide; the numbers that read as one double form an
  // interval, so if neither neighbour reads as this double, no decimal of
  // 15 or fewer digits does. A double of 16 digits spans less than 2.3
  // units, so a number reading as it lies within 1.2 units of it and
  // within 1.7 of the text: only a neighbour one unit away can, the one
  // below a last digit 1 or the one above a last digit 9.
  const std::uint64_t last_digit = mantissa % 10;
  const std::uint64_t below = mantissa / 10;
  if (last_digit == 1 && exact_quotient(below, scale - 1) == magnitude) return std::nullopt;
  if (last_digit == 9 && exact_quotient(below + 1, scale - 1) == magnitude) return std::nullopt;
  return number;
}

std::optional<double> parse_rounded_number(std::string_view text, ShortNumberText& shortest) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const integer_start = p;
  std::uint64_t mantissa = 0;  // Every digit; leading zeros add nothing.
  p = read_digits<kNineteenDigitLimit>(p, end, mantissa);
  if (p == nullptr || p == integer_start || (p - integer_start > 1 && *integer_start == '0')) return std::nullopt;
  if (p == end || *p != '.') return std::nullopt;  // Integers are not shortened here.
  const char* const fraction_start = ++p;
  p = read_digits<kNineteenDigitLimit>(p, end, mantissa);
  if (p != end || p == fraction_start) return std::nullopt;
  const auto scale = static_cast<std::size_t>(end - fraction_start);
  // Significant digits past the first 15, all of them in the fraction.
  if (mantissa < kFifteenDigitLimit) return std::nullopt;
  const std::size_t dropped = 1 + (mantissa >= kFifteenDigitLimit * 10) + (mantissa >= kFifteenDigitLimit * 100) +
                              (mantissa >= kFifteenDigitLimit * 1000);
  if (scale < dropped || scale - dropped > kMaxExactScale) return std::nullopt;
  const std::size_t kept_scale = scale - dropped;
  // The text's double, correctly rounded: one exact division when both
  // operands are exact (16 digits, mostly), else from_chars (from a digit,
  // it reads exactly this decimal form).
  double magnitude = 0;
  if (mantissa < kExactIntegerLimit && scale <= kMaxExactScale) {
    magnitude = exact_quotient(mantissa, scale);
  } else {
    const auto [parsed_end, ec] = std::from_chars(integer_start, end, magnitude);
    if (ec != std::errc() || parsed_end != end) return std::nullopt;
  }
  // The decimals of 15 digits on either side of the text, in units of
  // 10^-kept_scale: the text cut after its 15th significant digit, and that
  // plus one unit.
  std::uint64_t kept = mantissa / kPowersOfTenU64[dropped];
  bool round_up = false;
  if (exact_quotient(kept, kept_scale) != magnitude) {
    ++kept;
    if (exact_quotient(kept, kept_scale) != magnitude) return std::nullopt;
    round_up = true;
  }
  // The decimal's trailing zeros are the cut text's trailing zeros, or,
  // rounding up, its trailing nines, which the carry turns into zeros.
  const std::size_t zeros = trailing_decimal_zeros(kept);
  char* const out = shortest.bytes;
  if (zeros >= kept_scale) {
    // A whole number, written from its value (rounding up, the carry may
    // have reached the integer part, even made it longer).
    char* const digits = out + (negative ? 1 : 0);
    out[0] = '-';
    const auto [digits_end, ec] =
        std::to_chars(digits, out + sizeof shortest.bytes, kept / kPowersOfTenU64[kept_scale]);
    shortest.size = static_cast<std::uint8_t>(digits_end - out);
  } else {
    // The cut text without its trailing zeros (or nines), its last digit
    // raised by one when rounding up.
    const auto size = static_cast<std::size_t>(end - begin) - dropped - zeros;
    std::memcpy(out, begin, size);
    if (round_up) ++out[size - 1];
    shortest.size = static_cast<std::uint8_t>(size);
  }
  return negative ? -magnitude : magnitude;
}

std::optional<double> parse_decimal_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  const double sign = negative ? -1.0 : 1.0;
  const char first = text[0];
  if (!(first >= '0' && first <= '9') && first != '.') {
    if (equals_lower_ascii(text, "inf") || equals_lower_ascii(text, "infinity")) {
      return sign * std::numeric_limits<double>::infinity();
    }
    if (equals_lower_ascii(text, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    return std::nullopt;
  }
  // Fast path for the common short decimal without exponent: its digits
  // form an integer below 2^53 and its scale a power of ten that doubles
  // hold exactly, so one division gives the correctly rounded value.
  {
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t scale = 0;
    bool point = false;
    bool simple = text.size() <= 16;
    for (std::size_t i = 0; simple && i < text.size(); ++i) {
      const char c = text[i];
      if (c >= '0' && c <= '9') {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        ++digits;
        if (point) ++scale;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        simple = false;
      }
    }
    if (simple && digits > 0 && digits <= 15) {
      const double magnitude = exact_quotient(mantissa, scale);
      return negative ? -magnitude : magnitude;
    }
  }
  // From a digit or '.', from_chars reads exactly the decimal form, so a
  // full match needs no other check.
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    if (!is_decimal_form(text)) return std::nullopt;
    // Out of range means beyond the largest double or below the smallest:
    // tell them apart by the decimal exponent of the leading nonzero digit.
    std::int64_t point = 0;       // Digits before the decimal point, counting from the first nonzero one.
    bool seen_nonzero = false;
    bool after_point = false;
    std::int64_t leading_zeros_after_point = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
      if (text[i] == '.') {
        after_point = true;
      } else if (text[i] != '0' || seen_nonzero) {
        seen_nonzero = true;
        if (!after_point) ++point;
      } else if (after_point) {
        ++leading_zeros_after_point;
      }
    }
    std::int64_t exponent = 0;
    if (i < text.size()) {
      std::string_view e = text.substr(i + 1);
      bool e_negative = false;
      if (e[0] == '+' || e[0] == '-') {
        e_negative = e[0] == '-';
        e.remove_prefix(1);
      }
      for (const char c : e) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
      if (e_negative) exponent = -exponent;
    }
    const std::int64_t magnitude = exponent + (point > 0 ? point : -leading_zeros_after_point);
    return magnitude > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
  }
  if (ec != std::errc()) return std::nullopt;
  return negative ? -value : value;
}

bool is_shortest_decimal_text(std::string_view text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t integer_start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t integer_digits = i - integer_start;
  if (integer_digits == 0) return false;
  if (integer_digits > 1 && text[integer_start] == '0') return false;
  std::size_t digits = integer_digits == 1 && text[integer_start] == '0' ? 0 : integer_digits;
  if (i < text.size()) {
    if (text[i] != '.') return false;
    const std::size_t fraction_start = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i != text.size() || i == fraction_start || text[i - 1] == '0') return false;
    digits += i - fraction_start;
  }
  return digits <= 15;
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

}  // namespace gridpack
