#include "cli/jaro.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace gridpack::cli {

double jaro_similarity(std::u32string_view a, std::u32string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;

  // Characters match when equal and no further apart than this window.
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t window = longer / 2 == 0 ? 0 : longer / 2 - 1;

  std::vector<bool> b_taken(b.size(), false);
  std::vector<bool> a_matched(a.size(), false);
  std::size_t matches = 0;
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
  if (matches == 0) return 0.0;

  // Matched characters that appear in a different order, counted in pairs.
  std::size_t out_of_order = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_taken[j]) ++j;
    if (a[i] != b[j]) ++out_of_order;
    ++j;
  }
  const double m = static_cast<double>(matches);
  const double transpositions = static_cast<double>(out_of_order) / 2.0;
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          (m - transpositions) / m) /
         3.0;
}

}  // namespace gridpack::cli
