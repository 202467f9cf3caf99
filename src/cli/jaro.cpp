#include "cli/jaro.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/uint128.hpp"

namespace gridpack::cli {

std::strong_ordering JaroRatio::operator<=>(const JaroRatio& other) const {
  using Wide = Uint128;  // The cross products need 128 bits.
  return Wide{numerator} * other.denominator <=> Wide{other.numerator} * denominator;
}

JaroRatio jaro_ratio(std::u32string_view a, std::u32string_view b) {
  if (a.empty() && b.empty()) return {1, 1};
  if (a.empty() || b.empty()) return {0, 1};

  // Characters match when equal and no further apart than this window.
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t window = longer / 2 == 0 ? 0 : longer / 2 - 1;

  std::vector<bool> b_taken(b.size(), false);
  std::vector<bool> a_matched(a.size(), false);
  std::uint64_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t from = i > window ? i - window : 0;
    const std::size_t to = std::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (!b_taken[j] && a[i] == b[j]) {
        b_taken[j] = true;
        a_matched[i] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return {0, 1};

  // Matched characters that stand in a different order; half of them count
  // as transpositions.
  std::uint64_t out_of_order = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_taken[j]) ++j;
    if (a[i] != b[j]) ++out_of_order;
    ++j;
  }

  // (m/|a| + m/|b| + (m - t)/m) / 3 with t = out_of_order / 2, over the
  // common denominator 6 |a| |b| m.
  const std::uint64_t m = matches;
  const std::uint64_t la = a.size();
  const std::uint64_t lb = b.size();
  return {2 * m * m * lb + 2 * m * m * la + (2 * m - out_of_order) * la * lb, 6 * la * lb * m};
}

}  // namespace gridpack::cli
