#include "convert/typed_cell.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "workbook/cell_text.hpp"
#include "workbook/decimal_number.hpp"
#include "workbook/excel_serial.hpp"

namespace gridpack {
namespace {

constexpr std::int64_t kMaxExactInteger = std::int64_t{1} << 53;

TypedCell value_of(std::int64_t integer) { return TypedCell{TypedCell::Kind::value, integer, 0.0}; }
TypedCell value_of(double number) { return TypedCell{TypedCell::Kind::value, 0, number}; }
constexpr TypedCell kMisfit{TypedCell::Kind::misfit, 0, 0.0};
constexpr TypedCell kNull{TypedCell::Kind::null, 0, 0.0};

TypedCell from_optional(std::optional<std::int64_t> integer) { return integer ? value_of(*integer) : kMisfit; }

// An integral number of magnitude at most 2^53. Integer texts, most of
// them, are read as integers; any other decimal text by its double.
TypedCell read_integer(std::string_view text) {
  std::int64_t integer = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer);
  if (error == std::errc() && end == text.data() + text.size()) {
    return integer >= -kMaxExactInteger && integer <= kMaxExactInteger ? value_of(integer) : kMisfit;
  }
  const std::optional<double> number = parse_decimal_number(text);
  if (!number || std::trunc(*number) != *number || std::fabs(*number) > static_cast<double>(kMaxExactInteger)) {
    return kMisfit;
  }
  return value_of(static_cast<std::int64_t>(*number));
}

// A point in time: a serial read by `serial`, else an ISO date text read
// by `iso`.
template <typename Serial, typename Iso>
TypedCell read_point(std::string_view text, Serial&& serial, Iso&& iso) {
  if (const std::optional<double> number = parse_decimal_number(text)) return from_optional(serial(*number));
  return from_optional(iso(text));
}

// The value of a non-empty cell text in a column of `type`, or a misfit.
TypedCell read_value(std::string_view text, ColumnType type, bool date1904) {
  switch (type) {
    case ColumnType::int64:
      return read_integer(text);
    case ColumnType::float64: {
      const std::optional<double> number = parse_decimal_number(text);
      return number ? value_of(*number) : kMisfit;
    }
    case ColumnType::boolean:
      if (text == "true") return value_of(std::int64_t{1});
      if (text == "false") return value_of(std::int64_t{0});
      return kMisfit;
    case ColumnType::date32:
      return read_point(
          text,
          [&](double serial) -> std::optional<std::int64_t> { return excel_serial_date_days(serial, date1904); },
          [](std::string_view iso) -> std::optional<std::int64_t> {
            const std::optional<std::int64_t> micros = iso_date_time_micros(iso);
            if (!micros || *micros % kMicrosPerDay != 0) return std::nullopt;
            return *micros / kMicrosPerDay;
          });
    case ColumnType::timestamp_us:
      return read_point(
          text, [&](double serial) { return excel_serial_timestamp_micros(serial, date1904); },
          [](std::string_view iso) { return iso_date_time_micros(iso); });
    case ColumnType::time64_us:
      return read_point(
          text, [](double serial) { return excel_serial_time_micros(serial); },
          [](std::string_view) -> std::optional<std::int64_t> { return std::nullopt; });
    case ColumnType::text:
      break;
  }
  return kMisfit;
}

}  // namespace

TypedCell read_typed_cell(TextRef cell, ColumnType type, bool date1904) {
  const std::string_view text = cell.view();
  if (text.empty()) return kNull;  // A null, or an empty text of either kind.
  if (cell.key() >= TextRef::kFirstEntryKey) return kMisfit;
  const TypedCell value = read_value(text, type, date1904);
  // No error's name reads as a value of any type, so errors, rare in a
  // typed column, are looked for only among the texts that do not.
  if (value.kind == TypedCell::Kind::misfit && cell_error_of_text(text)) return kNull;
  return value;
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
