#include "naming/unicode_lower.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/utf8.hpp"

namespace gridpack {
namespace {

struct LowerRun {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t stride;  // 1: every code point in the run; 2: every other one.
  std::int32_t delta;
};

constexpr LowerRun kLowerRuns[] = {
#include "naming/lowercase_table.inc"
};

}  // namespace

std::u32string lower_code_point(char32_t code_point) {
  if (code_point == 0x130) return U"i\u0307";
  const std::uint32_t cp = code_point;
  // The runs are sorted and never interleave, so only the last run starting
  // at or before `cp` can hold it.
  const auto after = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), cp,
                                      [](std::uint32_t value, const LowerRun& run) {
                                        return value < run.first;
                                      });
  if (after != std::begin(kLowerRuns)) {
    const LowerRun& run = *std::prev(after);
    if (cp <= run.last && (cp - run.first) % run.stride == 0) {
      return std::u32string(1, static_cast<char32_t>(static_cast<std::int64_t>(cp) + run.delta));
    }
  }
  return std::u32string(1, code_point);
}

std::string unicode_lower(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t code_point : text) {
    for (const char32_t lowered : lower_code_point(code_point)) append_utf8(out, lowered);
  }
  return out;
}

}  // namespace gridpack
