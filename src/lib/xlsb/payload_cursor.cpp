#include "xlsb/payload_cursor.hpp"

#include <bit>
#include <cstring>

#include "core/compiler.hpp"
#include "core/utf8.hpp"

namespace gridpack::xlsb {

namespace {

// Four 16-bit lanes each holding a byte below 0x80, packed into the low four
// bytes in lane order.
std::uint64_t narrow_ascii_lanes(std::uint64_t lanes) {
  lanes = (lanes | (lanes >> 8)) & 0x0000FFFF0000FFFFu;
  return (lanes | (lanes >> 16)) & 0xFFFFFFFFu;
}

}  // namespace

void append_utf16le_as_utf8(const std::uint8_t* units, std::size_t count, std::string& out) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  // Most cell text is ASCII: one byte per unit. The ASCII run at the start
  // is written straight into the string, eight units per step.
  const std::size_t start = out.size();
  std::size_t i = 0;
  out.resize_and_overwrite(start + count, [&](char* data, std::size_t) {
    char* to = data + start;
    // The word tests read the units as little-endian 16-bit lanes.
    constexpr std::uint64_t kWideBits = 0xFF80FF80FF80FF80u;  // Set in a unit of U+0080 or above.
    for (; std::endian::native == std::endian::little && i + 8 <= count; i += 8) {
      std::uint64_t low;
      std::uint64_t high;
      std::memcpy(&low, units + 2 * i, 8);
      std::memcpy(&high, units + 2 * i + 8, 8);
      if (((low | high) & kWideBits) != 0) break;
      // Each unit's byte moves down to its place in one packed word.
      const std::uint64_t packed = narrow_ascii_lanes(low) | (narrow_ascii_lanes(high) << 32);
      std::memcpy(to + i, &packed, 8);
    }
    for (; std::endian::native == std::endian::little && i + 4 <= count; i += 4) {
      std::uint64_t four;
      std::memcpy(&four, units + 2 * i, 8);
      if ((four & kWideBits) != 0) break;
      const auto packed = static_cast<std::uint32_t>(narrow_ascii_lanes(four));
      std::memcpy(to + i, &packed, 4);
    }
    for (; i < count && units[2 * i + 1] == 0 && units[2 * i] < 0x80; ++i) {
      to[i] = static_cast<char>(units[2 * i]);
    }
    return start + i;
  });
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

unexpected<Error> PayloadCursor::field_past_end() {
  return fail("Record field runs past the end of its record");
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
