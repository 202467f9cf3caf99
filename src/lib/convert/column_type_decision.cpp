/*
 * Reduces a cell to a set of bits, and the union of such sets to a column type. cell_facts
 * branches on the cell's kind and leaves numbers, date serials and ISO texts to helpers.
 * decide_column_type looks at the kind bits first and reads the refining bits only when a single
 * kind is present. Nothing is remembered between calls, so the order of cells and their repetition
 * do not affect a column's type.
 */
#include "convert/column_type_decision.hpp"

#include <cmath>
#include <optional>

#include "workbook/excel_serial.hpp"
#include "workbook/number_text.hpp"

namespace gridpack {
namespace {

using namespace cell_fact;

// Integers of larger magnitude are not all doubles: such a value may not be
// the number the workbook stores.
constexpr double kLargestExactInteger = 0x1p53;
// Integer cells are compared as integers: converted to double, 2^53 + 1 would round to 2^53 and
// pass.
constexpr std::int64_t kLargestExactInt64 = std::int64_t{1} << 53;

CellFacts number_facts(double number) {
  // NaN and the infinities fail the first comparison and so count as not int64. 3.0 gives kNumber
  // alone, 3.5 adds kNumberNotInt64.
  const bool exact_integer = std::fabs(number) <= kLargestExactInteger && number == std::trunc(number);
  return exact_integer ? kNumber : kNumber | kNumberNotInt64;
}

CellFacts serial_facts(double serial, bool time_only, bool date1904) {
  CellFacts facts = kPointInTime;
  if (!time_only || !is_time_of_day_serial(serial)) facts |= kNotTimeOfDay;
  if (!is_date_serial(serial, date1904)) {
    // Excludes kNotWholeDay: whether a serial is a whole day is asked only once it names a date.
    facts |= kNoDate;
  } else if (!is_whole_day_serial(serial, date1904)) {
    facts |= kNotWholeDay;
  }
  return facts;
}

CellFacts iso_facts(std::string_view text) {
  const std::optional<std::int64_t> micros = iso_date_time_micros(text);
  if (!micros) return kPointInTime | kNotTimeOfDay | kNoDate;
  // An ISO cell carries kNotTimeOfDay whatever it holds, so a single one rules out time64_us for
  // its column.
  return *micros % kMicrosPerDay == 0 ? kPointInTime | kNotTimeOfDay
                                      : kPointInTime | kNotTimeOfDay | kNotWholeDay;
}

// The value of a number cell: read from the digits the workbook stores when
// the reader kept them (it checked their form), else the reader's double.
double number_of(const CellValue& value) {
  if (value.number_text.empty()) return value.number;
  return parse_decimal_number(value.number_text).value_or(0.0);
}

}  // namespace

CellFacts cell_facts(const CellValue& value, bool date1904) {
  switch (value.kind) {
    case CellKind::integer:
      return value.integer >= -kLargestExactInt64 && value.integer <= kLargestExactInt64
                 ? kNumber
                 : kNumber | kNumberNotInt64;
    case CellKind::floating: return number_facts(number_of(value));
    case CellKind::date_time:
      if (value.is_duration) return number_facts(number_of(value));
      return serial_facts(number_of(value), value.time_only, date1904);
    case CellKind::iso_date_time: return iso_facts(value.text);
    case CellKind::boolean: return kBoolean;
    case CellKind::error: return kError;
    // An empty text adds no bits, so blanks among numbers leave the column numeric.
    case CellKind::text: return value.text.empty() ? CellFacts{0} : kText;
    case CellKind::shared_text: return value.shared.empty() ? CellFacts{0} : kText;
    case CellKind::iso_duration: return kText;
    case CellKind::empty: break;
  }
  return 0;
}

ColumnType decide_column_type(CellFacts facts) {
  constexpr CellFacts kKinds = kBoolean | kNumber | kPointInTime | kText;
  // The mask drops kError and the refining bits. Mixed kinds then match no case: kBoolean |
  // kNumber is 3, which falls to the default.
  switch (facts & kKinds) {
    case kBoolean: return ColumnType::boolean;
    case kNumber: return (facts & kNumberNotInt64) != 0 ? ColumnType::float64 : ColumnType::int64;
    case kPointInTime:
      // Tested before kNoDate, so that a column of times of day keeps its type even if some serial
      // names no date.
      if ((facts & kNotTimeOfDay) == 0) return ColumnType::time64_us;
      if ((facts & kNoDate) != 0) return ColumnType::text;
      return (facts & kNotWholeDay) != 0 ? ColumnType::timestamp_us : ColumnType::date32;
    default:
      // No value, a text, or kinds mixed.
      return ColumnType::text;
  }
}

}  // namespace gridpack
