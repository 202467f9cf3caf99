// What a chunk carries for one cell: its kind and its value as the reader
// found it, not yet turned into text. The sheet converter's thread only
// writes a cell's value down; the batch worker that builds the cell's
// column reads it back here, as a CarriedValue, and renders it (or, for a
// column of another type, stores it).
//
// A cell carries either its text, as it is, or a tagged value: one tag
// byte (the kind in the low four bits, the serial flags above them) and
// then the value's bytes:
//   shared_text    the shared string's 4-byte table index
//   stored_number  the decimal text the workbook stores (.xlsx)
//   number         the double (.xlsb, and any reader that has only it)
//   integer        the 8-byte signed integer
//   boolean        one byte, 0 or 1
//   error          one byte, the CellErrorKind
// Fixed-size values are in native byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/dcheck.hpp"
#include "workbook/cell_text.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/shared_string_table.hpp"

namespace gridpack {

enum class CarriedKind : std::uint8_t { text, shared_text, stored_number, number, integer, boolean, error };

// One carried cell read back: only the members of its kind are meaningful.
struct CarriedValue {
  CarriedKind kind = CarriedKind::text;
  // stored_number, number: a date-time serial (its cell format shows a
  // date, a time or a duration), and whether it is a duration.
  bool serial = false;
  bool duration = false;
  bool boolean = false;
  CellErrorKind error = CellErrorKind::na;
  std::uint32_t shared_index = 0;
  std::int64_t integer = 0;
  double number = 0.0;
  // text: the text; stored_number: the decimal text as stored. A view of
  // the chunk's bytes.
  std::string_view text;
};

namespace tagged_value {

inline constexpr std::uint8_t kKindMask = 0x0F;
inline constexpr std::uint8_t kSerialFlag = 0x10;
inline constexpr std::uint8_t kDurationFlag = 0x20;

// The tag byte of a value of `kind`.
constexpr char tag(CarriedKind kind, bool serial = false, bool duration = false) {
  return static_cast<char>(static_cast<std::uint8_t>(kind) | (serial ? kSerialFlag : 0) |
                           (duration ? kDurationFlag : 0));
}

// The tag byte of a number cell of reader kind floating or date_time.
inline char number_tag(CarriedKind kind, const CellValue& value) {
  const bool serial = value.kind == CellKind::date_time;
  return tag(kind, serial, serial && value.is_duration);
}

// A tagged value's bytes [begin, end) read back. REQUIRES: they were
// written as the header describes.
inline CarriedValue read(const char* begin, const char* end) {
  GRIDPACK_DCHECK(end > begin);
  CarriedValue value;
  const auto tag_byte = static_cast<std::uint8_t>(*begin);
  value.kind = static_cast<CarriedKind>(tag_byte & kKindMask);
  value.serial = (tag_byte & kSerialFlag) != 0;
  value.duration = (tag_byte & kDurationFlag) != 0;
  const char* const bytes = begin + 1;
  const auto size = static_cast<std::size_t>(end - bytes);
  switch (value.kind) {
    case CarriedKind::text:
      value.text = std::string_view(bytes, size);
      break;
    case CarriedKind::shared_text:
      GRIDPACK_DCHECK(size == sizeof value.shared_index);
      std::memcpy(&value.shared_index, bytes, sizeof value.shared_index);
      break;
    case CarriedKind::stored_number:
      value.text = std::string_view(bytes, size);
      break;
    case CarriedKind::number:
      GRIDPACK_DCHECK(size == sizeof value.number);
      std::memcpy(&value.number, bytes, sizeof value.number);
      break;
    case CarriedKind::integer:
      GRIDPACK_DCHECK(size == sizeof value.integer);
      std::memcpy(&value.integer, bytes, sizeof value.integer);
      break;
    case CarriedKind::boolean:
      GRIDPACK_DCHECK(size == 1);
      value.boolean = *bytes != 0;
      break;
    case CarriedKind::error:
      GRIDPACK_DCHECK(size == 1);
      value.error = static_cast<CellErrorKind>(*bytes);
      break;
  }
  return value;
}

}  // namespace tagged_value

// The cell text of `value`, as the output shows it: a view of the chunk's
// bytes (a text, a number stored as its own cell text), of `strings` (a
// shared string), of a constant (booleans, errors), or of `scratch`
// (overwritten) for a number rendered here. REQUIRES: `strings` holds a
// shared value's index.
inline std::string_view carried_text(const CarriedValue& value, const SharedStringTable* strings,
                                     std::string& scratch) {
  switch (value.kind) {
    case CarriedKind::text: return value.text;
    case CarriedKind::shared_text:
      GRIDPACK_DCHECK(strings != nullptr && value.shared_index < strings->size());
      return (*strings)[value.shared_index];
    case CarriedKind::stored_number: return stored_number_text(value.text, scratch);
    case CarriedKind::number:
      scratch.clear();
      append_float_text(value.number, scratch);
      return scratch;
    case CarriedKind::integer:
      scratch.clear();
      append_integer_text(value.integer, scratch);
      return scratch;
    case CarriedKind::boolean: return boolean_text(value.boolean);
    case CarriedKind::error: return error_text(value.error);
  }
  return {};
}

}  // namespace gridpack
