// Eight bytes of text as one integer, for scans that look at a word at a
// time: the first byte is the lowest, on every byte order, so that a mask
// of the low n bytes covers the first n characters.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace gridpack {

// The eight bytes at p. REQUIRES: eight bytes are readable at p.
inline std::uint64_t load_text_word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

}  // namespace gridpack
