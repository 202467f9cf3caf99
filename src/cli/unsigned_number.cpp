#include "cli/unsigned_number.hpp"

#include <limits>

namespace gridpack::cli {

Result<std::uint64_t> read_unsigned(std::string_view word) {
  if (word.empty()) return fail("cannot parse integer from empty string");
  // A lone sign has no digits; it is reported as a bad digit, not as empty.
  if (word == "+" || word == "-") return fail("invalid digit found in string");
  if (word.front() == '+') word.remove_prefix(1);

  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return fail("invalid digit found in string");
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return fail("number too large to fit in target type");
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace gridpack::cli
