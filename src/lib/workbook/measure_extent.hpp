// The extent a sheet's cells really cover, whatever the sheet declares, and
// the extent a sheet stream reports: the declared one when there is one to
// read, else the measured one.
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

// The extent a sheet stream reports. A sheet that declares a dimension the
// stream can read reports it unchanged; one that declares none, or one that
// cannot be read (not one or two cell references, or ending before it
// starts), reports the extent of its cells, measured at the first ask and
// kept.
class ReportedExtent {
 public:
  // The sheet declares a dimension: `extent` as read, or nullopt when it
  // cannot be read, which counts as not declared. A later call replaces it.
  void declare(const std::optional<SheetExtent>& extent) { declared_ = extent; }

  // Whether the sheet declares a dimension that can be read.
  bool declared() const { return declared_.has_value(); }

  // The declared extent; else the one `measure()` (a Result<SheetExtent>)
  // gives, asked once: a failure is returned and asked again next time.
  template <typename Measure>
  Result<SheetExtent> get(Measure&& measure) {
    if (declared_) return *declared_;
    if (!measured_) {
      Result<SheetExtent> measured = measure();
      if (!measured) return measured;
      measured_ = *measured;
    }
    return *measured_;
  }

 private:
  std::optional<SheetExtent> declared_;
  std::optional<SheetExtent> measured_;
};

}  // namespace gridpack
