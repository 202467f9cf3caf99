#include "workbook/decimal_number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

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

}  // namespace gridpack
