/*
 * Decodes _xHHHH_ escapes to UTF-8 in one forward pass over the caller's buffer, the write index
 * never passing the read index. The string overload runs the same pass and cuts the string to the
 * end returned.
 */
#include "xlsx/ooxml_escape.hpp"

#include "core/utf8.hpp"

#include <cstring>
#include <optional>

namespace gridpack::xlsx {
namespace {

// The code unit of an escape at text[i], if one is there.
std::optional<char16_t> escape_at(const char* text, std::size_t i, std::size_t end) {
  // The length test comes first: it keeps text[i + 6] below end, also when i equals end.
  if (end - i < 7 || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return std::nullopt;
  unsigned value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const char c = text[k];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return static_cast<char16_t>(value);
}


}  // namespace

std::size_t decode_ooxml_escapes(char* text, std::size_t begin, std::size_t end) {
  const void* first = std::memchr(text + begin, '_', end - begin);
  if (first == nullptr) return end;
  std::size_t in = static_cast<std::size_t>(static_cast<const char*>(first) - text);
  std::size_t out = in;
  while (in < end) {
    // Decoded output is not matched again: _x005F_x0041_ becomes _x0041_, not A.
    const std::optional<char16_t> unit = escape_at(text, in, end);
    if (!unit) {
      text[out++] = text[in++];
      continue;
    }
    in += 7;
    char32_t cp = *unit;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const std::optional<char16_t> low = escape_at(text, in, end);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        // For _xD83D__xDE00_: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        in += 7;
      } else {
        // Only the high half is consumed here; an escape after it is read afresh in the next
        // round.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    out += encode_utf8(cp, text + out);  // At most 4 bytes for the 7 or 14 read.
  }
  return out;
}

void decode_ooxml_escapes(std::string& text) {
  text.resize(decode_ooxml_escapes(text.data(), 0, text.size()));
}

}  // namespace gridpack::xlsx
