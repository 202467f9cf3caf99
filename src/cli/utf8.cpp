#include "cli/utf8.hpp"

#include "core/utf8.hpp"

#include <cstdint>

namespace gridpack::cli {
namespace {

// Reads one code point at `pos` and advances past it; nullopt when the bytes
// there do not form a well-formed sequence.
std::optional<char32_t> next_code_point(std::string_view bytes, std::size_t& pos) {
  const auto byte_at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte_at(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return std::nullopt;  // A continuation byte, or a lead that only overlong or out-of-range forms use.
  }
  if (bytes.size() - pos < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t continuation = byte_at(pos + i);
    if ((continuation & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (continuation & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return value;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return gridpack::is_valid_utf8(bytes); }

std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto code_point = next_code_point(bytes, pos);
    if (!code_point) return std::nullopt;
    out.push_back(*code_point);
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) { gridpack::append_utf8(out, code_point); }

}  // namespace gridpack::cli
