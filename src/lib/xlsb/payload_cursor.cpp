#include "xlsb/payload_cursor.hpp"

namespace gridpack::xlsb {
namespace {

void append_code_point(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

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
      append_code_point(unit, out);
    } else if (unit <= 0xDBFF && i < count) {
      const std::uint32_t low = units[2 * i] | (static_cast<std::uint32_t>(units[2 * i + 1]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ++i;
        append_code_point(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
      } else {
        append_code_point(kReplacement, out);  // The next unit is read on its own.
      }
    } else {
      append_code_point(kReplacement, out);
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
