#include "xlsx/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/ascii.hpp"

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

}  // namespace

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
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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
      const double magnitude = static_cast<double>(mantissa) / kPowers[scale];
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
