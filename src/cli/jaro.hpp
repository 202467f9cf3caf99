// Jaro similarity, the measure behind the "a similar argument exists" tip.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace gridpack::cli {

// A similarity held as an exact fraction, so that equal similarities compare
// equal and a threshold test does not depend on rounding.
struct JaroRatio {
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 1;

  double value() const {
    return static_cast<double>(numerator) / static_cast<double>(denominator);
  }
  std::strong_ordering operator<=>(const JaroRatio& other) const;
  bool operator==(const JaroRatio& other) const { return (*this <=> other) == 0; }
};

// The Jaro similarity of two code-point sequences, from 0 (nothing in
// common) to 1 (equal). Two empty texts are equal; an empty and a non-empty
// text have nothing in common. Exact while both texts are shorter than 2^19
// code points.
JaroRatio jaro_ratio(std::u32string_view a, std::u32string_view b);

// The same similarity as a floating-point number.
inline double jaro_similarity(std::u32string_view a, std::u32string_view b) {
  return jaro_ratio(a, b).value();
}

}  // namespace gridpack::cli
