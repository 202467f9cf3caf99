#include "convert/typed_cell.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/dcheck.hpp"
#include "workbook/excel_serial.hpp"
#include "workbook/number_text.hpp"

namespace gridpack {
namespace {

constexpr std::int64_t kMaxExactInteger = std::int64_t{1} << 53;

TypedCell value_of(std::int64_t integer) { return TypedCell{TypedCell::Kind::value, integer, 0.0}; }
TypedCell value_of(double number) { return TypedCell{TypedCell::Kind::value, 0, number}; }
constexpr TypedCell kMisfit{TypedCell::Kind::misfit, 0, 0.0};
constexpr TypedCell kNull{TypedCell::Kind::null, 0, 0.0};

TypedCell from_optional(std::optional<std::int64_t> integer) { return integer ? value_of(*integer) : kMisfit; }

bool is_exact_integer(std::int64_t integer) { return integer >= -kMaxExactInteger && integer <= kMaxExactInteger; }

// A number's value in a column of `type`, or a misfit.
TypedCell read_number(double number, ColumnType type, bool date1904) {
  switch (type) {
    case ColumnType::int64:
      if (std::trunc(number) != number || std::fabs(number) > static_cast<double>(kMaxExactInteger)) {
        return kMisfit;
      }
      return value_of(static_cast<std::int64_t>(number));
    case ColumnType::float64: return value_of(number);
    case ColumnType::date32: {
      const std::optional<std::int32_t> days = excel_serial_date_days(number, date1904);
      return days ? value_of(std::int64_t{*days}) : kMisfit;
    }
    case ColumnType::timestamp_us: return from_optional(excel_serial_timestamp_micros(number, date1904));
    case ColumnType::time64_us: return from_optional(excel_serial_time_micros(number));
    case ColumnType::boolean:
    case ColumnType::text: break;
  }
  return kMisfit;
}

// The value of the digits `stored` (as the workbook stores a number) in a
// column of `type`: the value of their double. Integer digits, most of
// them, are read as integers when doubles hold them all; others (past
// 2^53, where the digits may name a double they are not) by their double.
TypedCell read_stored_number(std::string_view stored, ColumnType type, bool date1904) {
  if (type == ColumnType::int64) {
    std::int64_t integer = 0;
    const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), integer);
    if (error == std::errc() && end == stored.data() + stored.size() && is_exact_integer(integer)) {
      return value_of(integer);
    }
  }
  const std::optional<double> number = parse_decimal_number(stored);
  return number ? read_number(*number, type, date1904) : kMisfit;
}

// The value of a non-empty text in a column of `type`: only a point in
// time's column reads one, as an ISO date text.
TypedCell read_text(std::string_view text, ColumnType type) {
  switch (type) {
    case ColumnType::date32: {
      const std::optional<std::int64_t> micros = iso_date_time_micros(text);
      if (!micros || *micros % kMicrosPerDay != 0) return kMisfit;
      return value_of(*micros / kMicrosPerDay);
    }
    case ColumnType::timestamp_us: return from_optional(iso_date_time_micros(text));
    default: return kMisfit;
  }
}

}  // namespace

TypedCell read_typed_cell(const CarriedValue& cell, ColumnType type, bool date1904,
                          const SharedStringTable* strings) {
  switch (cell.kind) {
    case CarriedKind::text: return cell.text.empty() ? kNull : read_text(cell.text, type);
    case CarriedKind::shared_text:
      // A shared string is a text, never a date's ISO text.
      GRIDPACK_DCHECK(strings != nullptr && cell.shared_index < strings->size());
      return (*strings)[cell.shared_index].empty() ? kNull : kMisfit;
    case CarriedKind::stored_number: return read_stored_number(cell.text, type, date1904);
    case CarriedKind::number: return read_number(cell.number, type, date1904);
    case CarriedKind::integer:
      if (type == ColumnType::int64) return is_exact_integer(cell.integer) ? value_of(cell.integer) : kMisfit;
      return read_number(static_cast<double>(cell.integer), type, date1904);
    case CarriedKind::boolean:
      return type == ColumnType::boolean ? value_of(std::int64_t{cell.boolean ? 1 : 0}) : kMisfit;
    case CarriedKind::error: return kNull;
  }
  return kMisfit;
}

const char* column_type_name(ColumnType type) {
  switch (type) {
    case ColumnType::text: return "text";
    case ColumnType::int64: return "int64";
    case ColumnType::float64: return "double";
    case ColumnType::boolean: return "boolean";
    case ColumnType::date32: return "date";
    case ColumnType::timestamp_us: return "timestamp";
    case ColumnType::time64_us: return "time";
  }
  return "text";
}

}  // namespace gridpack
