#include "xlsb/payload_cursor.hpp"

#include "core/utf8.hpp"

namespace gridpack::xlsb {

void append_utf16le_as_utf8(const std::uint8_t* units, std::size_t count, std::string& out) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  // Most cell text is ASCII: one byte per unit, so reserve for that.
  out.reserve(out.size() + count);
  std::size_t i = 0;
  while (i < count) {
    const std::uint32_t unit = units[2 * i] | (static_cast<std::uint32_t>(units[2 * i + 1]) << 8);
    ++i;
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (unit < 0xD800 || unit > 0xDFFF) {
      append_utf8(out, static_cast<char32_t>(unit));
    } else if (unit <= 0xDBFF && i < count) {
      const std::uint32_t low = units[2 * i] | (static_cast<std::uint32_t>(units[2 * i + 1]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ++i;
        append_utf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      } else {
        append_utf8(out, static_cast<char32_t>(kReplacement));  // The next unit is read on its own.
      }
    } else {
      append_utf8(out, static_cast<char32_t>(kReplacement));
    }
  }
}

Status PayloadCursor::string_units(std::uint32_t count, std::string& out) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 2;
  if (bytes > remaining()) return fail("String runs past the end of its record");
  append_utf16le_as_utf8(payload_.data() + position_, count, out);
  position_ += static_cast<std::size_t>(bytes);
  return {};
}

Status PayloadCursor::wide_string(std::string& out) {
  GRIDPACK_ASSIGN_OR_RETURN(const std::uint32_t count, u32());
  return string_units(count, out);
}

Result<bool> PayloadCursor::nullable_wide_string(std::string& out) {
  GRIDPACK_ASSIGN_OR_RETURN(const std::uint32_t count, u32());
  if (count == 0xFFFFFFFFu) return false;
  GRIDPACK_TRY(string_units(count, out));
  return true;
}

}  // namespace gridpack::xlsb
