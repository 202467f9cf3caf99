// What every data cell of a sheet's columns has held, gathered on the
// converter's thread with --types auto, and the types it gives them.
//
// The survey takes the data cells in stream order (observe). While the
// types are not fixed it only gathers; fix_types() then fixes each
// column's type as the cells so far decide it (the converter does so once
// its first chunk is full, before the output's schema exists), and from
// then on observe() says when a cell makes its column's type differ from
// the fixed one: the conversion under way cannot hold it, and the sheet is
// converted again with the types of every cell (fix_final_types after
// the survey has seen them all). Error cells are counted per column, for
// the columns that are not text, whose errors become null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "columnar/schema.hpp"
#include "convert/column_type_decision.hpp"
#include "core/compiler.hpp"
#include "workbook/cell_value.hpp"

namespace gridpack {

class ColumnTypeSurvey {
 public:
  // A survey of `column_count` columns from sheet column `first_col` on, of
  // a workbook in the 1904 date system when `date1904`.
  ColumnTypeSurvey(std::uint32_t first_col, std::uint64_t column_count, bool date1904);

  // Adds the data cell at 0-based (row, col). Returns false when the types
  // are fixed and the cell makes its column's differ from the fixed one,
  // and then changed_row() is its row. REQUIRES: col lies in the survey's
  // columns.
  GRIDPACK_ALWAYS_INLINE bool observe(std::uint32_t row, std::uint32_t col, const CellValue& value) {
    const CellFacts facts = cell_facts(value, date1904_);
    const std::size_t i = col - first_col_;
    if (value.kind == CellKind::error) [[unlikely]]
      count_error(i, row, value.error);
    CellFacts& column = facts_[i];
    if ((column | facts) == column) [[likely]]
      return true;
    column |= facts;
    if (!fixed_ || decide_column_type(column) == types_[i]) return true;
    changed_row_ = row;
    return false;
  }

  // Fixes every column's type as its cells so far decide it.
  void fix_types();

  // The same once the survey has seen every data cell, for a conversion
  // that reads them all again: the error counts start again from none, and
  // a cell seen again never changes a type.
  void fix_final_types();

  bool types_fixed() const { return fixed_; }

  // Whether fix_final_types() fixed the types.
  bool final() const { return final_; }

  // The 0-based row of the cell for which observe() last returned false.
  std::uint32_t changed_row() const { return changed_row_; }

  // The fixed types, one per column. REQUIRES: types_fixed().
  const std::vector<ColumnType>& types() const { return types_; }

  // "Column types: 5 text, 3 int64, 6 double, 1 date, 1 timestamp, 1 time,
  // 1 boolean", in that order, listing only the types present.
  // REQUIRES: types_fixed().
  std::string types_line() const;

  // One line per column that is not text and had error cells, in column
  // order: "Column 'price' (C): 3 error cells stored as null (first: C17,
  // NA)" ("1 error cell"), `names` naming the columns. REQUIRES:
  // types_fixed(); names.size() is the column count.
  std::vector<std::string> error_lines(const std::vector<std::string>& names) const;

  // The footer entry's value for the same columns: their sheet letters and
  // counts, "C=3,F=1"; empty when there are none. REQUIRES: types_fixed().
  std::string error_counts() const;

 private:
  struct ErrorTally {
    std::uint64_t count = 0;
    std::uint32_t first_row = 0;
    CellErrorKind first_kind = CellErrorKind::na;
  };

  void count_error(std::size_t column, std::uint32_t row, CellErrorKind kind);

  std::uint32_t first_col_;
  bool date1904_;
  bool fixed_ = false;
  bool final_ = false;
  std::uint32_t changed_row_ = 0;
  std::vector<CellFacts> facts_;  // One per column.
  std::vector<ColumnType> types_;
  std::vector<ErrorTally> errors_;
};

}  // namespace gridpack
