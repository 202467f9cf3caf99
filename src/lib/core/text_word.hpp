// Eight (or four) bytes of text as one integer, for scans that look at a
// word at a time: the first byte is the lowest, on every byte order, so that
// a mask of the low n bytes covers the first n characters. A fixed-size
// memcpy is the one way to load unaligned bytes that C++ defines; compilers
// make it a single load (and a byte swap on big-endian machines).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace gridpack {

// The sizeof(Word) bytes at p, the first the lowest.
// REQUIRES: that many bytes are readable at p.
template <typename Word>
inline Word load_text_bytes(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

// The eight bytes at p. REQUIRES: eight bytes are readable at p.
inline std::uint64_t load_text_word(const char* p) { return load_text_bytes<std::uint64_t>(p); }

// The four bytes at p. REQUIRES: four bytes are readable at p.
inline std::uint32_t load_text_half_word(const char* p) { return load_text_bytes<std::uint32_t>(p); }

// The mask of the low n bytes of a text word: its first n characters.
// REQUIRES: n <= 8.
constexpr std::uint64_t text_prefix_mask(int n) {
  return n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

}  // namespace gridpack
