// The conversion procedure shared by both workbook formats, written once
// over any reader that meets the SheetReader contract.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "convert/conversion_config.hpp"
#include "convert/conversion_progress.hpp"
#include "convert/progress_sink.hpp"
#include "convert/sheet_converter.hpp"
#include "core/error.hpp"
#include "core/utf8.hpp"
#include "platform/file_identity.hpp"
#include "platform/large_buffer.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/sheet_reader.hpp"

namespace gridpack {

// The sheet to convert: the configured name as given, else the configured
// index into the sheet list, else the first sheet.
template <SheetReader Workbook>
Result<std::string> choose_sheet_name(const Workbook& workbook, const ConversionConfig& config) {
  if (config.sheet_name) return *config.sheet_name;
  const auto& names = workbook.sheet_names();
  if (config.sheet_index) {
    if (*config.sheet_index >= names.size()) {
      return fail(ErrorKind::input, fmt::format("Sheet index {} out of bounds", *config.sheet_index));
    }
    return names[static_cast<std::size_t>(*config.sheet_index)];
  }
  if (names.empty()) return fail(ErrorKind::input, "No worksheets found");
  return names.front();
}

// Whether the converter built over `extent` takes the cell at (row, col):
// its column lies in the extent and its row not before the extent's first.
// Rows past the last row are taken as they come.
inline bool takes_cell(const SheetExtent& extent, std::uint32_t row, std::uint32_t col) {
  return col >= extent.first_col && col <= extent.last_col && row >= extent.first_row;
}

// Publishes how far `stream` and `converter` have come, when anyone watches.
template <typename Stream>
void publish_progress(const Stream& stream, const SheetConverter& converter, ConversionProgress* progress) {
  if (progress == nullptr) return;
  const PartProgress part = stream.part_progress();
  progress->publish({part.consumed, part.size, converter.total_rows()});
}

// Hands every cell of `stream` to `converter` as its value, unrendered,
// publishing to `progress` (when given) as it goes.
// Returns false, and stops, at the first cell `extent` does not hold: the
// converter would drop it. Fails with "Interrupted" once the converter's
// stop is requested, found at the next publication.
template <typename Stream>
Result<bool> feed_cells(Stream& stream, SheetConverter& converter, const SheetExtent& extent,
                        ConversionProgress* progress) {
  StreamedCell cell;
  std::uint32_t until_publication = ConversionProgress::kCellsPerPublication;
  publish_progress(stream, converter, progress);
  for (;;) {
    auto more = stream.next(cell);
    if (!more) return fail("Failed to read cell", Error(stream.position(), std::move(more).error()));
    if (!*more) {
      publish_progress(stream, converter, progress);
      return true;
    }
    if (!takes_cell(extent, cell.row, cell.col)) [[unlikely]] return false;
    GRIDPACK_TRY(converter.process_cell(cell.row, cell.col, cell.value));
    if (--until_publication == 0) [[unlikely]] {
      until_publication = ConversionProgress::kCellsPerPublication;
      publish_progress(stream, converter, progress);
      if (converter.stop_requested()) return unexpected<Error>(Error::interrupted());
    }
  }
}

// What the conversion is doing, for an allocation that fails on its way.
struct ConversionStage {
  const char* doing = "starting the conversion";
};

// The result of `steps` (which records in `stage` what it is doing), with
// memory refused on this thread turned into an out-of-memory error that
// says what it was doing, and the size asked for when it is known.
template <typename Steps>
Status guarded_by_stage(ConversionStage& stage, Steps&& steps) {
  try {
    return std::forward<Steps>(steps)();
  } catch (const MemoryRefused& refused) {
    return unexpected<Error>(
        Error::out_of_memory(fmt::format("allocating {} bytes while {}", refused.bytes(), stage.doing)));
  } catch (const std::bad_alloc&) {
    return unexpected<Error>(Error::out_of_memory(fmt::format("an allocation failed while {}", stage.doing)));
  }
}

// Converts the sheet named `sheet_name` of the open `workbook` to the
// output of `config` (whose sheet choice it ignores), from the line
// "Processing sheet: <name>" to the success line; records in `stage` what
// it is doing. A stop requested through config.stop before it begins, or
// while it runs, ends it with "Interrupted".
template <SheetReader Workbook>
Status convert_open_sheet(Workbook& workbook, const std::string& sheet_name, const ConversionConfig& config,
                          ProgressSink& sink, ConversionProgress* progress, ConversionStage& stage) {
  if (config.stop.stop_requested()) return unexpected<Error>(Error::interrupted());
  sink.progress(fmt::format("Processing sheet: {}", sheet_name));

  // Declared in the reverse of their release order: the converter goes
  // first, then the stream.
  stage.doing = "opening the sheet";
  auto stream = workbook.open_sheet(sheet_name);
  if (!stream) return fail(ErrorKind::input, "Failed to get worksheet cells reader", std::move(stream).error());

  stage.doing = "reading the sheet's cells";
  Result<SheetExtent> extent = stream->extent();
  if (!extent) return fail(ErrorKind::input, "Failed to read cell", extent.error());
  // The sheet is converted over its declared extent, and when that leaves
  // a cell out (the converter would drop it), once more from the start over
  // the cells' own, measured extent, which holds every cell.
  std::unique_ptr<SheetConverter> converter;
  for (bool measured = false;; measured = true) {
    // The converter's workers read shared strings from the workbook's
    // table until the converter is gone, which is before the workbook goes.
    GRIDPACK_ASSIGN_OR_RETURN(
        converter,
        SheetConverter::create(config, *extent, sink, &workbook.shared_strings(), workbook.date1904()));
    GRIDPACK_ASSIGN_OR_RETURN(const bool all_inside, feed_cells(*stream, *converter, *extent, progress));
    if (all_inside) break;
    // The measuring pass and the stream place cells by the same rules.
    if (measured) {
      return fail("Failed to read cell", Error("a cell lies outside the sheet's measured extent"));
    }
    // What the first attempt started goes first: its threads end, and its
    // output, never put in place, is removed.
    converter.reset();
    sink.progress("Cells lie outside the declared extent; using the measured extent");
    stage.doing = "measuring the sheet's extent";
    stream = workbook.open_sheet(sheet_name);
    if (!stream) {
      return fail(ErrorKind::input, "Failed to get worksheet cells reader", std::move(stream).error());
    }
    extent = stream->measured_extent();
    if (!extent) return fail(ErrorKind::input, "Failed to read cell", extent.error());
    stage.doing = "reading the sheet's cells";
  }
  stage.doing = "finishing the output file";
  GRIDPACK_TRY(converter->finish());

  sink.progress(fmt::format("Successfully converted {} to {} (processed ~{} rows)",
                            to_display_text(config.input_path), to_display_text(config.output_path),
                            converter->total_rows()));
  return {};
}

// The steps of run_conversion, which records in `stage` what it is doing.
template <SheetReader Workbook>
Status run_conversion_steps(ConversionConfig config, std::string_view tag, ProgressSink& sink,
                            ConversionProgress* progress, ConversionStage& stage) {
  sink.progress(fmt::format("Starting conversion for ({}): {}", tag, to_display_text(config.input_path)));

  // Creating the output would truncate the workbook being read.
  if (is_same_file(config.input_path, config.output_path)) return fail("Output file is the input file");

  stage.doing = "opening the workbook";
  auto workbook = Workbook::open(config.input_path);
  if (!workbook) return fail(ErrorKind::input, "Failed to open Excel file", std::move(workbook).error());

  GRIDPACK_ASSIGN_OR_RETURN(const std::string sheet_name, choose_sheet_name(*workbook, config));
  return convert_open_sheet(*workbook, sheet_name, config, sink, progress, stage);
}

// Converts one sheet of the workbook at config.input_path, reporting
// progress lines to `sink` and, when `progress` is given, live figures to
// it; `tag` names the format in the first progress line ("XLSX" or
// "XLSB"). A stop requested through config.stop cancels it with
// "Interrupted", its output left unwritten. A sheet whose declared extent
// leaves out a cell is converted again from the start over the extent
// measured from its cells. Memory
// refused on this thread ends the conversion with an out-of-memory error
// that says what it was doing, and the size asked for when it is known; the
// threads the conversion starts turn their own into values.
template <SheetReader Workbook>
Status run_conversion(ConversionConfig config, std::string_view tag, ProgressSink& sink,
                      ConversionProgress* progress = nullptr) {
  ConversionStage stage;
  return guarded_by_stage(stage, [&]() -> Status {
    return run_conversion_steps<Workbook>(std::move(config), tag, sink, progress, stage);
  });
}

}  // namespace gridpack
