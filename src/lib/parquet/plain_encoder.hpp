// PLAIN encoding of byte arrays: a 4-byte little-endian length, then the bytes.
#pragma once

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

}  // namespace gridpack::parquet
