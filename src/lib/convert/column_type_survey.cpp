/*
 * Turns the facts gathered by observe into fixed types, and the types and error tallies into
 * report text. The three report methods loop over or count in types_, which is empty until
 * fix_types fills it, so they have nothing to report before then. Errors are tallied in every
 * column, because its type may still change; text columns are left out only when reporting.
 */
#include "convert/column_type_survey.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "convert/typed_cell.hpp"
#include "workbook/cell_name.hpp"
#include "workbook/cell_text.hpp"

namespace gridpack {
namespace {

// The types in the order the types line lists them.
constexpr std::array<ColumnType, 7> kTypesInLineOrder{
    ColumnType::text,         ColumnType::int64,     ColumnType::float64, ColumnType::date32,
    ColumnType::timestamp_us, ColumnType::time64_us, ColumnType::boolean,
};

}  // namespace

ColumnTypeSurvey::ColumnTypeSurvey(std::uint32_t first_col, std::uint64_t column_count, bool date1904)
    : first_col_(first_col),
      date1904_(date1904),
      facts_(static_cast<std::size_t>(column_count)),
      errors_(static_cast<std::size_t>(column_count)) {}

void ColumnTypeSurvey::count_error(std::size_t column, std::uint32_t row, CellErrorKind kind) {
  ErrorTally& tally = errors_[column];
  // Tests the count before this cell, so only the first error sets the row and kind.
  if (tally.count++ == 0) {
    tally.first_row = row;
    tally.first_kind = kind;
  }
}

void ColumnTypeSurvey::fix_types() {
  types_.resize(facts_.size());
  // Overwrites every entry from the facts gathered so far, so a later call replaces the earlier
  // types.
  std::ranges::transform(facts_, types_.begin(), decide_column_type);
  fixed_ = true;
}

void ColumnTypeSurvey::fix_final_types() {
  fix_types();
  final_ = true;
  // The next reading counts each error cell again; with the tallies kept, 3 errors would be
  // reported as 6. The facts stay, since they decide the types.
  std::ranges::fill(errors_, ErrorTally{});
}

std::string ColumnTypeSurvey::types_line() const {
  std::string line = "Column types: ";
  bool first = true;
  for (const ColumnType type : kTypesInLineOrder) {
    const auto count = std::ranges::count(types_, type);
    if (count == 0) continue;
    if (!first) line += ", ";
    first = false;
    line += fmt::format("{} {}", count, column_type_name(type));
  }
  return line;
}

std::vector<std::string> ColumnTypeSurvey::error_lines(const std::vector<std::string>& names) const {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < types_.size(); ++i) {
    const ErrorTally& tally = errors_[i];
    if (tally.count == 0 || types_[i] == ColumnType::text) continue;
    // Back to the 0-based sheet column that observe was given: first column 2 and index 1 give 3.
    const auto col = static_cast<std::uint32_t>(first_col_ + i);
    lines.push_back(fmt::format("Column '{}' ({}): {} error {} stored as null (first: {}, {})", names[i],
                                column_letters(col), tally.count, tally.count == 1 ? "cell" : "cells",
                                cell_name(tally.first_row, col), error_text(tally.first_kind)));
  }
  return lines;
}

std::string ColumnTypeSurvey::error_counts() const {
  std::string value;
  for (std::size_t i = 0; i < types_.size(); ++i) {
    // Must stay the same test as in error_lines, or the two reports would name different columns.
    if (errors_[i].count == 0 || types_[i] == ColumnType::text) continue;
    if (!value.empty()) value += ',';
    value +=
        fmt::format("{}={}", column_letters(static_cast<std::uint32_t>(first_col_ + i)), errors_[i].count);
  }
  return value;
}

}  // namespace gridpack
