/*
 * Gives command-line code its UTF-8 checks and conversions by building on the core functions.
 */
#include "cli/utf8.hpp"

#include "core/utf8.hpp"

namespace gridpack::cli {

bool is_valid_utf8(std::string_view bytes) { return gridpack::is_valid_utf8(bytes); }

std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is enough room.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::optional<char32_t> code_point = take_code_point(bytes);
    if (!code_point) return std::nullopt;
    out.push_back(*code_point);
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) { gridpack::append_utf8(out, code_point); }

}  // namespace gridpack::cli
