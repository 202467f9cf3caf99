// ASCII case folding, for the names and keywords that workbook formats
// compare without regard to case (part names, number words, format codes).
// Only the letters A-Z change; every other byte, UTF-8 included, is kept.
#pragma once

#include <cstddef>
#include <string_view>

namespace gridpack {

// `c` with an upper-case ASCII letter made lower case.
constexpr char to_lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text`, its ASCII letters made lower case, equals `lower`.
// REQUIRES: `lower` holds no upper-case ASCII letter.
constexpr bool equals_lower_ascii(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (to_lower_ascii(text[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace gridpack
