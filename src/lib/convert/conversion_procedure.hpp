// The conversion procedure shared by both workbook formats, written once
// over any reader that meets the SheetReader contract.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stop_token>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "convert/column_type_survey.hpp"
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

// How feeding a stream's cells to a converter ended.
enum class FeedEnd : std::uint8_t {
  all_cells,            // The stream ended.
  cell_outside_extent,  // A cell the extent does not hold came: the converter would drop it.
  column_type_changed,  // A data cell changed its column's fixed type (the survey says where).
};

// Whether a data cell just fed, told to `survey`, keeps its column's fixed
// type (any cell before the data does). Out of line, away from the
// feeding loop.
GRIDPACK_NOINLINE inline bool survey_fits(const SheetConverter& converter, const StreamedCell& cell,
                                          ColumnTypeSurvey& survey) {
  return !converter.in_data() || survey.observe(cell.row, cell.col, cell.value);
}

// Hands every cell of `stream` to `converter` as its value, unrendered,
// publishing to `progress` (when given) as it goes, and, with a `survey`,
// tells the survey every data cell. Stops at the first cell `extent` does
// not hold (the converter would drop it), and at the first data cell that
// changes its column's fixed type (which then went to the converter, which
// can only be abandoned). Fails with "Interrupted" once the converter's
// stop is requested, found at the next publication. One loop for both: a
// second copy of the converter's inlined code would cost the text output
// its inlining.
template <typename Stream>
Result<FeedEnd> feed_cells(Stream& stream, SheetConverter& converter, const SheetExtent& extent,
                           ConversionProgress* progress, ColumnTypeSurvey* survey = nullptr) {
  StreamedCell cell;
  std::uint32_t until_publication = ConversionProgress::kCellsPerPublication;
  publish_progress(stream, converter, progress);
  for (;;) {
    auto more = stream.next(cell);
    if (!more) return fail("Failed to read cell", Error(stream.position(), std::move(more).error()));
    if (!*more) {
      publish_progress(stream, converter, progress);
      return FeedEnd::all_cells;
    }
    if (!takes_cell(extent, cell.row, cell.col)) [[unlikely]]
      return FeedEnd::cell_outside_extent;
    GRIDPACK_TRY(converter.process_cell(cell.row, cell.col, cell.value));
    if (survey != nullptr && !survey_fits(converter, cell, *survey)) [[unlikely]] {
      return FeedEnd::column_type_changed;
    }
    if (--until_publication == 0) [[unlikely]] {
      until_publication = ConversionProgress::kCellsPerPublication;
      publish_progress(stream, converter, progress);
      if (converter.stop_requested()) return unexpected<Error>(Error::interrupted());
    }
  }
}

// Tells `survey` the rest of `stream`'s cells, all data cells, without
// converting them; stops at the first cell `extent` does not hold. Fails
// with "Interrupted" once `stop` is requested, looked at as often as
// feed_cells looks.
template <typename Stream>
Result<FeedEnd> survey_rest(Stream& stream, ColumnTypeSurvey& survey, const SheetExtent& extent,
                            const std::stop_token& stop) {
  StreamedCell cell;
  std::uint32_t until_check = ConversionProgress::kCellsPerPublication;
  for (;;) {
    auto more = stream.next(cell);
    if (!more) return fail("Failed to read cell", Error(stream.position(), std::move(more).error()));
    if (!*more) return FeedEnd::all_cells;
    if (!takes_cell(extent, cell.row, cell.col)) [[unlikely]]
      return FeedEnd::cell_outside_extent;
    survey.observe(cell.row, cell.col, cell.value);
    if (--until_check == 0) [[unlikely]] {
      until_check = ConversionProgress::kCellsPerPublication;
      if (stop.stop_requested()) return unexpected<Error>(Error::interrupted());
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
  // the cells' own, measured extent, which holds every cell. With typed
  // columns the first chunk's cells fix the types; when a later cell does
  // not fit its column's, the rest of the sheet is only surveyed and the
  // sheet converted once more with the types of every cell.
  const bool typed = config.types == ColumnTypes::automatic;
  std::optional<ColumnTypeSurvey> survey;
  std::unique_ptr<SheetConverter> converter;
  bool measured = false;
  for (;;) {
    if (typed && !(survey && survey->types_fixed())) {
      survey.emplace(extent->first_col, std::uint64_t{extent->last_col} - extent->first_col + 1,
                     workbook.date1904());
    }
    // The converter's workers read shared strings from the workbook's
    // table until the converter is gone, which is before the workbook goes.
    ColumnTypeSurvey* const surveyed = survey ? &*survey : nullptr;
    GRIDPACK_ASSIGN_OR_RETURN(converter,
                              SheetConverter::create(config, *extent, sink, &workbook.shared_strings(),
                                                     workbook.date1904(), surveyed));
    GRIDPACK_ASSIGN_OR_RETURN(FeedEnd end, feed_cells(*stream, *converter, *extent, progress, surveyed));
    if (end == FeedEnd::all_cells) break;
    // What the attempt started goes first: its threads end, and its output,
    // never put in place, is removed.
    converter.reset();
    if (end == FeedEnd::column_type_changed) {
      const std::uint64_t changed_row = survey->changed_row() + std::uint64_t{1};
      // A second conversion with the types of every cell is never abandoned.
      if (survey->final()) {
        return fail("Failed to read cell", Error("a cell changed its column's type on the second pass"));
      }
      stage.doing = "surveying the sheet's cells";
      GRIDPACK_ASSIGN_OR_RETURN(end, survey_rest(*stream, *survey, *extent, config.stop));
      if (end == FeedEnd::all_cells) {
        sink.progress(fmt::format(
            "Column types changed at row {}; converting again with the types of every cell", changed_row));
        survey->fix_final_types();
        stream = workbook.open_sheet(sheet_name);
        if (!stream) {
          return fail(ErrorKind::input, "Failed to get worksheet cells reader", std::move(stream).error());
        }
        // The same extent again, read as it was found.
        extent = measured ? stream->measured_extent() : Result<SheetExtent>(stream->extent());
        if (!extent) return fail(ErrorKind::input, "Failed to read cell", extent.error());
        stage.doing = "reading the sheet's cells";
        continue;
      }
    }
    // The measuring pass and the stream place cells by the same rules.
    if (measured) {
      return fail("Failed to read cell", Error("a cell lies outside the sheet's measured extent"));
    }
    measured = true;
    survey.reset();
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
