// ASCII digits read eight at a time from a text word (core/text_word.hpp:
// the first character in the lowest byte), for number scans that would
// otherwise test and add one character at a time.
//
// Which bytes are digits: a byte b is '0'..'9' (0x30..0x39) exactly when
// its high nibble is 3 (b in 0x30..0x3F) and is still 3 after adding 6
// (b + 6 in 0x30..0x3F, so b in 0x2A..0x39). Adding 0x06 to every byte at
// once is one 64-bit addition, whose carries leave a byte only from 0xFA
// up (0xF9 with a carry in): such a byte is no digit, so a carry only ever
// reaches bytes after the first non-digit. Every byte up to and including
// the first non-digit is therefore judged exactly, and with no non-digit
// at all no carry happens anywhere.
//
// The value of n digits: the digits are moved to the top of the word, the
// bytes below them zero, and each byte masked to its low nibble (its digit;
// for eight, '0' is subtracted from each instead).
// Multiplying by 10 * 2^8 + 1 adds ten times each byte to the byte above:
// shifted down a byte, the even bytes then hold two-digit values (at most
// 99, so nothing carries). The same step with 100 * 2^16 + 1 on the even
// bytes makes four-digit values in 16-bit lanes (at most 9999), and with
// 10000 * 2^32 + 1 on the even lanes the eight-digit value lands in the
// upper half (at most 99,999,999 < 2^32); what overflows the 64 bits is
// only ever the part above it. Zeros in front of the digits add nothing.
#pragma once

#include <bit>
#include <cstdint>

namespace gridpack {

namespace swar_digits_detail {
inline constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u;
inline constexpr std::uint64_t kThrees = 0x3030303030303030u;
inline constexpr std::uint64_t kSixes = 0x0606060606060606u;
}  // namespace swar_digits_detail

// Nonzero in the high nibble of the first byte of `word` that is not an
// ASCII digit (and maybe of later bytes); zero when all eight are digits.
constexpr std::uint64_t non_digit_marks(std::uint64_t word) {
  using namespace swar_digits_detail;
  return ((word & kHighNibbles) ^ kThrees) | (((word + kSixes) & kHighNibbles) ^ kThrees);
}

// Whether all eight characters of `word` are ASCII digits: non_digit_marks
// is zero, told in two steps, as most words that fail do at the first.
constexpr bool eight_digits(std::uint64_t word) {
  using namespace swar_digits_detail;
  return (word & kHighNibbles) == kThrees && ((word + kSixes) & kHighNibbles) == kThrees;
}

// How many characters of `word` are ASCII digits before the first that is
// not: 0 to 8.
constexpr int leading_digits(std::uint64_t word) {
  const std::uint64_t marks = non_digit_marks(word);
  return marks == 0 ? 8 : std::countr_zero(marks) / 8;
}

namespace swar_digits_detail {
// The number written by the eight bytes of `digits`, each 0 to 9, the first
// (lowest) byte the most significant digit.
constexpr std::uint64_t combine_digit_bytes(std::uint64_t digits) {
  digits = (digits * (10 * 256 + 1)) >> 8;                              // Two digits a byte.
  digits = ((digits & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;  // Four a 16-bit lane.
  return ((digits & 0x0000FFFF0000FFFFu) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;  // Eight.
}
}  // namespace swar_digits_detail

// The number the first `count` characters of `word` write.
// REQUIRES: 1 <= count <= 8 and those characters are ASCII digits.
constexpr std::uint64_t digits_value(std::uint64_t word, int count) {
  return swar_digits_detail::combine_digit_bytes((word << (8 * (8 - count))) & 0x0F0F0F0F0F0F0F0Fu);
}

// The number eight ASCII digits write. REQUIRES: eight_digits(word).
// Subtracting '0' from every byte borrows nowhere, as every byte is at
// least '0'; it reuses the constant eight_digits compared with.
constexpr std::uint64_t eight_digits_value(std::uint64_t word) {
  return swar_digits_detail::combine_digit_bytes(word - swar_digits_detail::kThrees);
}

}  // namespace gridpack
