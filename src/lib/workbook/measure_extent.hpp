// The extent a sheet's cells really cover, whatever the sheet declares.
#pragma once

#include <algorithm>
#include <optional>
#include <utility>

#include "core/error.hpp"
#include "core/sheet_extent.hpp"
#include "workbook/cell_value.hpp"

namespace gridpack {

// Reads `stream` to its end and returns the first and last row and column
// of the cells it delivers (all zeros when it delivers none), holding one
// cell at a time. A read error comes back under the stream's position().
template <typename Stream>
Result<SheetExtent> measure_cells(Stream& stream) {
  std::optional<SheetExtent> measured;
  StreamedCell cell;
  for (;;) {
    Result<bool> more = stream.next(cell);
    if (!more) return fail(stream.position(), std::move(more).error());
    if (!*more) break;
    if (!measured) {
      measured = SheetExtent{cell.row, cell.col, cell.row, cell.col};
      continue;
    }
    measured->first_row = std::min(measured->first_row, cell.row);
    measured->first_col = std::min(measured->first_col, cell.col);
    measured->last_row = std::max(measured->last_row, cell.row);
    measured->last_col = std::max(measured->last_col, cell.col);
  }
  return measured.value_or(SheetExtent{});
}

}  // namespace gridpack
