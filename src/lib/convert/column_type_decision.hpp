// The type a column takes with --types auto, decided from every one of its
// data cells.
//
// Each cell adds a few facts about itself (cell_facts); a column's facts
// are the union of its cells', and decide_column_type turns them into the
// narrowest type that holds every cell exactly:
//  - no value at all (no cells, empty texts, cells without a value, errors
//    only): text, as without types;
//  - booleans only: boolean;
//  - plain numbers only (formats that are not dates; durations are plain):
//    int64 when every one is integral with magnitude at most 2^53, else
//    float64;
//  - points in time only (date-formatted numbers and ISO 8601 date cells):
//    time64_us when every one is a date-formatted number whose format shows
//    a time of day only and that lies in [0, 1); otherwise text when any
//    names no date (is_date_serial, an ISO text that does not parse),
//    date32 when every one is a whole day, else timestamp_us;
//  - anything else (texts, or kinds mixed): text.
// Error cells add only their own fact, which decides nothing: in a column
// that is not text they are stored as null. Since facts only accumulate, a
// column's type changes only when a cell brings a fact it had not had.
#pragma once

#include <cstdint>

#include "columnar/schema.hpp"
#include "workbook/cell_value.hpp"

namespace gridpack {

// A set of the facts below, one bit each.
using CellFacts = std::uint16_t;

namespace cell_fact {
inline constexpr CellFacts kBoolean = 1u << 0;
inline constexpr CellFacts kNumber = 1u << 1;          // A plain number.
inline constexpr CellFacts kNumberNotInt64 = 1u << 2;  // Not integral, or beyond 2^53.
inline constexpr CellFacts kPointInTime = 1u << 3;     // A date-formatted number or ISO date.
inline constexpr CellFacts kNotTimeOfDay = 1u << 4;    // Not a time-of-day serial in a time format.
inline constexpr CellFacts kNotWholeDay = 1u << 5;     // Its date has a time of day.
inline constexpr CellFacts kNoDate = 1u << 6;          // No date holds it.
inline constexpr CellFacts kText = 1u << 7;            // A non-empty text, or anything else.
inline constexpr CellFacts kError = 1u << 8;           // An error cell.
}  // namespace cell_fact

// The facts of one data cell. `date1904`: the workbook's date system, in
// which its serials are read. A number's value is read from its stored
// digits (CellValue::number_text) when it has them, else from its double.
CellFacts cell_facts(const CellValue& value, bool date1904);

// The type of a column whose cells' facts together are `facts`.
ColumnType decide_column_type(CellFacts facts);

}  // namespace gridpack
