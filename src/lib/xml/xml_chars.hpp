// Character-level rules of XML shared by the tokenizer and by readers that
// take their commonest constructs straight from its raw window.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/compiler.hpp"

#if defined(GRIDPACK_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace gridpack {

// Decodes the UTF-8 sequence at p (a byte >= 0x80) that must end before
// `end`. Returns its length, 0 when it is malformed or not an XML character
// (surrogates, U+FFFE, U+FFFF and anything above U+10FFFF are not).
inline std::size_t utf8_sequence(const char* p, const char* end, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(p[0]);
  const std::size_t avail = static_cast<std::size_t>(end - p);
  auto cont = [&](std::size_t i) { return (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80; };
  auto bits = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(p[i]) & 0x3F); };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (avail < 2 || !cont(1)) return 0;
    cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (avail < 3 || !cont(1) || !cont(2)) return 0;
    cp = (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (avail < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    cp = (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

// Whether the bytes at [p, end) begin with `text`.
inline bool starts_with_bytes(const char* p, const char* end, std::string_view text) {
  return static_cast<std::size_t>(end - p) >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
}

// The first byte at or after p that is not a space, TAB or LF: the white
// space that an XML parser reports unchanged between elements (CR is left
// out, as parsers rewrite it).
inline const char* skip_plain_spaces(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\n' || *p == '\t')) ++p;
  return p;
}

// The end of the plain character data starting at p: text that an XML
// parser reports exactly as written. Stops at the first byte of [p, end)
// that is not TAB, LF, printable ASCII other than '<' and '&', or the start
// of a whole UTF-8 sequence of an XML character, and at a ']' that may
// begin the forbidden "]]>"; returns `end` when there is none. Callers check
// which byte stopped the scan.
inline const char* plain_text_end(const char* p, const char* end) {
#if defined(GRIDPACK_HAVE_SSE2)
  const __m128i below = _mm_set1_epi8(0x20);
  const __m128i above = _mm_set1_epi8(0x7E);
  const __m128i less = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i bracket = _mm_set1_epi8(']');
#endif
  while (p < end) {
#if defined(GRIDPACK_HAVE_SSE2)
    // Sixteen bytes at a time while they are printable ASCII without '<',
    // '&' or ']' (long texts are mostly that); one character at a time
    // from the first byte that needs a look.
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Signed compares: bytes from 0x80 up count as below 0x20.
      const __m128i bad = _mm_or_si128(
          _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpgt_epi8(v, above)),
          _mm_or_si128(_mm_cmpeq_epi8(v, less),
                       _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, bracket))));
      const int mask = _mm_movemask_epi8(bad);
      if (mask != 0) {
        p += std::countr_zero(static_cast<unsigned>(mask));
        break;
      }
      p += 16;
    }
    if (p == end) break;
#endif
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '<' || c == '&') return p;
      if (c == ']' && (end - p < 3 || (p[1] == ']' && p[2] == '>'))) return p;
      ++p;
    } else if (c == '\t' || c == '\n') {
      ++p;
    } else if (c >= 0x80) {
      char32_t cp = 0;
      const std::size_t n = utf8_sequence(p, end, cp);
      if (n == 0) return p;
      p += n;
    } else {
      return p;
    }
  }
  return p;
}

}  // namespace gridpack
