// The validity bitmap of a column under construction: least significant bit
// first, 1 = valid, and empty for as long as every row is valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gridpack {

// Records whether row `row` (the last one appended) is valid. The bitmap is
// created at the first null, back-filling the earlier rows as valid.
inline void mark_validity(std::vector<std::uint8_t>& bits, std::size_t row, bool valid) {
  if (bits.empty()) {
    if (valid) return;
    bits.assign((row + 8) / 8, 0xff);
  }
  if (bits.size() < row / 8 + 1) bits.resize(row / 8 + 1, 0);
  const auto mask = static_cast<std::uint8_t>(1u << (row & 7));
  if (valid) {
    bits[row >> 3] |= mask;
  } else {
    bits[row >> 3] &= static_cast<std::uint8_t>(~mask);
  }
}

// Zeroes the bits past the last of `rows` rows, as the columnar format
// expects of a finished column.
inline void clear_validity_tail(std::vector<std::uint8_t>& bits, std::size_t rows) {
  if (!bits.empty() && rows % 8 != 0) bits.back() &= static_cast<std::uint8_t>((1u << (rows % 8)) - 1);
}

}  // namespace gridpack
