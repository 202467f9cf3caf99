// Chunks written out cell by cell, for the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "convert/cell_chunk.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/shared_string_table.hpp"

namespace gridpack::test_support {

// A cell that carries `text`, or, when `shared` is set, names that entry
// of the chunk's shared-string table, or, when `value` is set, carries that
// value as a reader delivers it (a number's stored digits, when it has
// them, being `text`).
struct TestCell {
  TestCell(std::uint32_t row, std::uint32_t col, std::string text) : row(row), col(col), text(std::move(text)) {}

  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
  std::optional<std::uint32_t> shared;
  std::optional<CellValue> value;
};

// A cell carrying `value`; a number's stored digits are `stored` when given.
inline TestCell value_cell(std::uint32_t row, std::uint32_t col, CellValue value, std::string stored = "") {
  TestCell cell(row, col, std::move(stored));
  cell.value = std::move(value);
  return cell;
}

inline TestCell shared_cell(std::uint32_t row, std::uint32_t col, std::uint32_t index) {
  TestCell cell(row, col, "");
  cell.shared = index;
  return cell;
}

inline CellChunk chunk_of(std::uint64_t sequence, const std::vector<TestCell>& cells,
                          const SharedStringTable* strings = nullptr) {
  CellChunk chunk;
  chunk.sequence = sequence;
  chunk.strings = strings;
  for (const TestCell& cell : cells) {
    if (cell.value) {
      CellValue value = *cell.value;
      if (!cell.text.empty()) value.number_text = cell.text;
      chunk.append(cell.row, cell.col, value);
    } else if (cell.shared) {
      chunk.append(cell.row, cell.col, SharedStringRef{*cell.shared});
    } else {
      chunk.append(cell.row, cell.col, cell.text);
    }
  }
  return chunk;
}

// A shared-string table of `texts`, in order.
inline SharedStringTable table_of(const std::vector<std::string_view>& texts) {
  SharedStringTable table;
  for (std::string_view text : texts) {
    table.append(text);
    EXPECT_TRUE(table.end_entry().has_value());
  }
  return table;
}

}  // namespace gridpack::test_support
