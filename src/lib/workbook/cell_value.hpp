// One cell value as a spreadsheet reader delivers it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gridpack {

enum class CellKind : std::uint8_t {
  integer,
  floating,
  text,
  shared_text,
  boolean,
  date_time,      // A serial number; see CellValue::number and the flags.
  iso_date_time,  // Text as stored in the workbook.
  iso_duration,   // Text as stored in the workbook.
  error,
  empty,
};

enum class CellErrorKind : std::uint8_t { div0, na, name, null, num, ref, value, getting_data };

// A tagged value; only the members of the current kind are meaningful.
// Readers reuse one CellValue for every cell, so `text` keeps its capacity.
struct CellValue {
  CellKind kind = CellKind::empty;
  bool boolean = false;
  bool is_duration = false;  // date_time: a duration, not a point in time.
  bool time_only = false;    // date_time: its format shows a time of day only.
  bool date1904 = false;     // date_time: the workbook uses the 1904 system.
  CellErrorKind error = CellErrorKind::na;
  std::int64_t integer = 0;
  double number = 0.0;       // floating, date_time, when number_text is empty.
  // floating, date_time: when not empty, the number as the workbook stores
  // it, a decimal text (one that is_decimal_number_text accepts), not read
  // yet: `number` is then not set, and whoever needs the number or its
  // text reads it (parse_decimal_number, stored_number_text). Valid while
  // the cell is processed.
  std::string_view number_text;
  std::string text;          // text, iso_date_time, iso_duration.
  std::string_view shared;   // shared_text: valid while the cell is processed.
  std::uint32_t shared_index = 0;  // shared_text: the entry `shared` is, in the workbook's table.
};

// A cell of a sheet's cell stream: 0-based row and column, and its value.
struct StreamedCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellValue value;
};

}  // namespace gridpack
