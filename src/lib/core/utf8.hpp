// UTF-8 helpers shared by the readers and the console output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gridpack {

// Writes the UTF-8 form of a Unicode scalar value to `out` (room for 4
// bytes) and returns its length.
inline std::size_t encode_utf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Appends the UTF-8 form of a Unicode scalar value.
inline void append_utf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, encode_utf8(cp, bytes));
}

// How many bytes lead into a well-formed sequence at the front of `bytes`:
// the whole sequence's length when it is complete, else the length of the
// longest start of one (0 when the first byte cannot start one). Overlong
// forms, surrogates and values above U+10FFFF are not well-formed.
struct Utf8Prefix {
  std::size_t matched = 0;   // Bytes that fit a well-formed sequence.
  bool complete = false;     // They form a whole sequence.
};

inline Utf8Prefix utf8_prefix(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  if (b0 < 0x80) return {1, true};
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;  // Allowed range of the second byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  std::size_t n = 1;
  while (n < length && n < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[n]);
    const bool fits = n == 1 ? (b >= low && b <= high) : (b & 0xC0) == 0x80;
    if (!fits) break;
    ++n;
  }
  return {n, n == length};
}

// The length of the well-formed UTF-8 sequence at the front of `bytes`, or
// 0 when it does not start with one.
inline std::size_t utf8_sequence_length(std::string_view bytes) {
  const Utf8Prefix prefix = utf8_prefix(bytes);
  return prefix.complete ? prefix.matched : 0;
}

// Takes the well-formed sequence at the front of `bytes` off it and returns
// its code point; nullopt, with `bytes` unchanged, when `bytes` does not
// start with one.
inline std::optional<char32_t> take_code_point(std::string_view& bytes) {
  const std::size_t length = utf8_sequence_length(bytes);
  if (length == 0) return std::nullopt;
  constexpr std::uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = static_cast<std::uint8_t>(bytes[0]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
  }
  bytes.remove_prefix(length);
  return value;
}

// True when `bytes` is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = utf8_sequence_length(bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

// The code points of `bytes`, or nullopt when it is not well-formed UTF-8.
inline std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::optional<char32_t> code_point = take_code_point(bytes);
    if (!code_point) return std::nullopt;
    out.push_back(*code_point);
  }
  return out;
}

// `bytes` for display: well-formed UTF-8 is kept as it is, and each
// ill-formed stretch is shown as U+FFFD REPLACEMENT CHARACTER, one for each
// maximal ill-formed subpart, as UTF-8 decoders conventionally do.
inline std::string to_display_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t n = utf8_sequence_length(bytes);
    if (n == 0) {
      // One replacement for the longest start of a sequence, or one byte.
      out += "\xEF\xBF\xBD";
      n = std::max<std::size_t>(utf8_prefix(bytes).matched, 1);
    } else {
      out.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  return out;
}

}  // namespace gridpack
