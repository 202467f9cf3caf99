// PLAIN encoding of byte arrays (a 4-byte little-endian length, then the
// bytes) and of fixed-width numbers (their little-endian bytes; a double's
// IEEE 754 bits).
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/dcheck.hpp"

namespace gridpack::parquet {

// Appends the PLAIN encoding of `value` to `out`. REQUIRES: value.size() < 2^32.
inline void append_plain(std::string_view value, std::string& out) {
  GRIDPACK_DCHECK(value.size() <= UINT32_MAX);
  const auto n = static_cast<std::uint32_t>(value.size());
  const char prefix[4] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                          static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
  out.append(prefix, 4);
  out.append(value);
}

// Appends the low `width` bytes of `bits`, least significant first.
inline void append_plain_le(std::uint64_t bits, int width, std::string& out) {
  char bytes[8];
  for (int b = 0; b < width; ++b) bytes[b] = static_cast<char>((bits >> (8 * b)) & 0xff);
  out.append(bytes, static_cast<std::size_t>(width));
}

inline void append_plain(std::int64_t value, std::string& out) {
  append_plain_le(static_cast<std::uint64_t>(value), 8, out);
}
inline void append_plain(std::int32_t value, std::string& out) {
  append_plain_le(static_cast<std::uint32_t>(value), 4, out);
}
inline void append_plain(double value, std::string& out) {
  append_plain_le(std::bit_cast<std::uint64_t>(value), 8, out);
}

}  // namespace gridpack::parquet
