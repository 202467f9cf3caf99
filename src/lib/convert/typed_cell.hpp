// One chunk cell read as a value of a column type other than text.
//
// The one place where what a chunk carries for a cell becomes a typed
// value: today a cell carries its cell text (numbers as their shortest
// round-trip decimal, booleans as "true" / "false", errors by name, dates
// of type "d" as their ISO text) or a shared string's index, so the value is
// read back from that text.
#pragma once

#include <cstdint>

#include "columnar/schema.hpp"
#include "columnar/text_ref.hpp"

namespace gridpack {

// What a cell is in a typed column.
struct TypedCell {
  enum class Kind : std::uint8_t {
    value,   // `integer` or `number` holds the value.
    null,    // No value: an empty text, or an error.
    misfit,  // A value that the column's type cannot hold.
  };
  Kind kind = Kind::null;
  // int64 and boolean (0 or 1) values, date32 days, timestamp_us and
  // time64_us microseconds.
  std::int64_t integer = 0;
  double number = 0.0;  // float64 values.
};

// The value of `cell` (by reference into a chunk: its text, or a
// shared-string entry) in a column of `type`, the workbook's serials read
// in the 1904 date system when `date1904` is set:
//  - int64: an integral number of magnitude at most 2^53;
//  - float64: any number, -0, infinities and NaN kept;
//  - boolean: "true" or "false";
//  - date32: a serial that is a whole day, or an ISO date text at midnight;
//  - timestamp_us: a serial that names a date, or an ISO date text;
//  - time64_us: a serial that is a time of day;
// (see workbook/excel_serial.hpp for serials and ISO texts). A null cell, an
// empty text and an error's text are null; a shared string is a text, so any
// but the empty one is a misfit, as is every other text.
// REQUIRES: type != ColumnType::text.
TypedCell read_typed_cell(TextRef cell, ColumnType type, bool date1904);

// The type's name in messages: "int64", "double", "boolean", "date",
// "timestamp", "time" ("text" for text).
const char* column_type_name(ColumnType type);

}  // namespace gridpack
