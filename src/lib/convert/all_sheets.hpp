// Every worksheet of a workbook, each to a file of its own in one folder,
// from one opening of the workbook (the archive, the shared strings and the
// sheet list read once).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "convert/conversion_config.hpp"
#include "convert/conversion_progress.hpp"
#include "convert/progress_sink.hpp"
#include "core/error.hpp"
#include "naming/workbook_format.hpp"

namespace gridpack {

// What the caller of convert_all_sheets hears about each worksheet, besides
// its progress lines.
struct SheetHooks {
  // Before the worksheet `name` is converted.
  std::function<void(const std::string& name)> starting;
  // The worksheet `name` failed with `error`; the others are still converted.
  std::function<void(const std::string& name, const Error& error)> failed;
};

// How many worksheets there were and how many failed.
struct SheetsOutcome {
  std::size_t worksheets = 0;
  std::size_t failed = 0;
};

// Converts every worksheet of the workbook at config.input_path, in
// workbook order, hidden ones included, into the folder config.output_path
// (made when missing; its parent must exist), each to
// "<stem>.parquet" with the stems of sheet_file_names(), as a one-sheet
// conversion would with config.skip_rows, config.batch_size, config.types and its sink
// factory: each sheet with all the workers, one after another, each its own
// output. Prints "Starting conversion for (<tag>): <input>" once, then for
// each sheet the lines of a one-sheet conversion from "Processing sheet:
// <name>" on, or "Skipping sheet: <name> (<kind>)" for a sheet that is no
// worksheet, and at the end "Converted <k> of <n> sheets from <input> to
// <folder>", n counting the worksheets. A worksheet that fails goes to
// hooks.failed and the next is converted. Fails only when nothing can be
// converted (the workbook cannot be opened, the folder not made), or with
// "Interrupted" when config.stop is requested, which ends the run at once.
// REQUIRES: neither config.sheet_name nor config.sheet_index is set
// (a usage error otherwise).
Result<SheetsOutcome> convert_all_sheets(WorkbookFormat format, ConversionConfig config, ProgressSink& sink,
                                         ConversionProgress* progress, const SheetHooks& hooks);

}  // namespace gridpack
