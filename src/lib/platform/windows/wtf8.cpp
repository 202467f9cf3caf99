/*
 * Converts between UTF-16 and WTF-8 one code point at a time, each direction reading a code point
 * and handing it to the append helper of the other encoding. Neither direction fails: unpaired
 * surrogates pass through as ordinary code points, and bytes that cannot be decoded are replaced.
 */
#include "platform/windows/wtf8.hpp"

#include <cstddef>
#include <cstdint>

namespace gridpack::windows {
namespace {

bool is_lead_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_trail_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_utf16(std::wstring& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
  } else {
    // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give the lead 0xD83D and its lower ten,
    // 0x200, the trail 0xDE00.
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Decodes the sequence at text[i]; returns its length, 0 when it is not a
// whole, shortest-form sequence of a code point up to U+10FFFF (surrogates
// are allowed: that is what makes it WTF-8).
std::size_t decode(std::string_view text, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // Continuation bytes cannot start a sequence, 0xC0 and 0xC1 could only start overlong forms,
    // and 0xF5 and up would exceed U+10FFFF.
    return 0;
  }
  // Checked before the loop, which would otherwise read past the end of a truncated sequence.
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The lead byte alone does not settle the range: E0 80 80 decodes to 0, below 0x800, and F4 90
  // 80 80 to 0x110000.
  if (cp < min || cp > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string wtf8_from_utf16(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(text[i]));
    // A lead without a trail after it falls through and is encoded alone; the next unit is not
    // consumed, since it may itself start a pair.
    if (is_lead_surrogate(unit) && i + 1 < text.size()) {
      const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(text[i + 1]));
      if (is_trail_surrogate(next)) {
        append_code_point(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    append_code_point(out, unit);
  }
  return out;
}

std::wstring utf16_from_wtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t length = decode(text, i, cp);
    if (length == 0) {
      out += static_cast<wchar_t>(0xFFFD);
      // Skipping a single byte keeps what follows a broken sequence: E2 41 becomes U+FFFD and then
      // "A".
      ++i;
      continue;
    }
    // A lead and a trail surrogate written as two sequences are one pair
    // in UTF-16, which is what they stood for.
    append_utf16(out, cp);
    i += length;
  }
  return out;
}

}  // namespace gridpack::windows
