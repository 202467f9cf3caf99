// libFuzzer target for float text rendering: the input's first eight bytes
// are the bit pattern of a double. The rendered text must be a plain
// positional decimal (an optional "-", digits, at most one "."; never an
// exponent) that reads back as the same double, sign of zero included, with
// no more significant digits than the shortest round-trip form; or, for the
// special values, exactly "NaN", "inf" or "-inf".
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "workbook/cell_text.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

double read_back(const std::string& text) {
  double parsed = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
  check(result.ec == std::errc() && result.ptr == text.data() + text.size());
  return parsed;
}

// Significant digits of a positional decimal: leading and trailing zeros of
// the digit string do not count.
std::size_t significant_digits(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  const std::size_t last = digits.find_last_not_of('0');
  return last - first + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, sizeof bits);
  const double value = std::bit_cast<double>(bits);

  std::string text = "prefix";
  gridpack::append_float_text(value, text);
  check(text.starts_with("prefix"));  // Appends, never replaces.
  text.erase(0, 6);

  if (std::isnan(value)) {
    check(text == "NaN");
    return 0;
  }
  if (std::isinf(value)) {
    check(text == (value < 0 ? "-inf" : "inf"));
    return 0;
  }

  std::size_t dots = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      ++dots;
      check(i > 0 && i + 1 < text.size());
    } else {
      check((c >= '0' && c <= '9') || (c == '-' && i == 0));
    }
  }
  check(dots <= 1);

  const double parsed = read_back(text);
  check(std::bit_cast<std::uint64_t>(parsed) == bits);

  // The shortest scientific form that round-trips has as many significant
  // digits as the positional text must have.
  char sci[64];
  const auto shortest = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  std::string mantissa(sci, shortest.ptr);
  mantissa.erase(mantissa.find('e'));
  if (value != 0.0) check(significant_digits(text) == significant_digits(mantissa));
  return 0;
}
