// One chunk cell read as a value of a column type other than text.
//
// The one place where what a chunk carries for a cell (convert/
// carried_value.hpp) becomes a typed value: a number from the digits the
// workbook stores or from its double, an integer, a boolean, an error, or a
// text (a date cell of type "d" carries its ISO text).
#pragma once

#include <cstdint>

#include "columnar/schema.hpp"
#include "convert/carried_value.hpp"
#include "workbook/shared_string_table.hpp"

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

// The value of carried cell `cell` in a column of `type`, the workbook's
// serials read in the 1904 date system when `date1904` is set; `strings`
// is the table a shared cell names:
//  - int64: a number that is integral with magnitude at most 2^53;
//  - float64: any number, -0, infinities and NaN kept;
//  - boolean: a boolean;
//  - date32: a serial that is a whole day, or an ISO date text at midnight;
//  - timestamp_us: a serial that names a date, or an ISO date text;
//  - time64_us: a serial that is a time of day;
// (see workbook/excel_serial.hpp for serials and ISO texts). An error and
// an empty text (or shared string) are null; any other text, and a value
// of another kind, is a misfit. A number's value is read from its stored
// digits (parse_decimal_number) when it carries them.
// REQUIRES: type != ColumnType::text; `strings` holds a shared cell's index.
TypedCell read_typed_cell(const CarriedValue& cell, ColumnType type, bool date1904,
                          const SharedStringTable* strings);

// The type's name in messages: "int64", "double", "boolean", "date",
// "timestamp", "time" ("text" for text).
const char* column_type_name(ColumnType type);

}  // namespace gridpack
