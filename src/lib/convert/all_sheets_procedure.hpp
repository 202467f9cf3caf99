// The procedure of convert_all_sheets (convert/all_sheets.hpp), written
// once over any reader that meets the SheetReader contract.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/all_sheets.hpp"
#include "convert/conversion_procedure.hpp"
#include "core/utf8.hpp"
#include "platform/output_folder.hpp"
#include "workbook/sheet_entry.hpp"
#include "workbook/sheet_file_names.hpp"

namespace gridpack {

// The steps of run_all_sheets, which records in `stage` what it is doing
// outside the sheets.
template <SheetReader Workbook>
Result<SheetsOutcome> run_all_sheets_steps(const ConversionConfig& config, std::string_view tag, ProgressSink& sink,
                                           ConversionProgress* progress, const SheetHooks& hooks,
                                           ConversionStage& stage) {
  if (config.sheet_name || config.sheet_index) {
    return fail(ErrorKind::usage, "Every sheet is converted: no sheet can be chosen as well");
  }
  sink.progress(fmt::format("Starting conversion for ({}): {}", tag, to_display_text(config.input_path)));

  stage.doing = "opening the workbook";
  auto workbook = Workbook::open(config.input_path);
  if (!workbook) return fail(ErrorKind::input, "Failed to open Excel file", std::move(workbook).error());
  const std::vector<SheetEntry>& sheets = workbook->sheets();

  stage.doing = "creating the output folder";
  if (Status made = make_output_folder(config.output_path); !made) {
    return fail(ErrorKind::output, "Failed to create output folder", std::move(made).error());
  }
  std::vector<std::string> names;
  names.reserve(sheets.size());
  for (const SheetEntry& sheet : sheets) names.push_back(sheet.name);
  const std::vector<std::string> stems = sheet_file_names(names);

  SheetsOutcome outcome;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const SheetEntry& sheet = sheets[i];
    if (sheet.kind != SheetKind::worksheet) {
      sink.progress(fmt::format("Skipping sheet: {} ({})", sheet.name, sheet_kind_word(sheet.kind)));
      continue;
    }
    ++outcome.worksheets;
    if (hooks.starting) hooks.starting(sheet.name);
    ConversionConfig sheet_config = config;
    sheet_config.output_path = path_in_folder(config.output_path, stems[i] + ".parquet");
    ConversionStage sheet_stage;
    Status converted = guarded_by_stage(sheet_stage, [&]() -> Status {
      // Creating the output would truncate the workbook being read.
      if (is_same_file(sheet_config.input_path, sheet_config.output_path)) {
        return fail("Output file is the input file");
      }
      return convert_open_sheet(*workbook, sheet.name, sheet_config, sink, progress, sheet_stage);
    });
    if (converted) continue;
    // A cancelled run ends here, with no further sheet begun.
    if (converted.error().kind() == ErrorKind::interrupted) return unexpected<Error>(std::move(converted).error());
    ++outcome.failed;
    if (hooks.failed) hooks.failed(sheet.name, converted.error());
  }
  sink.progress(fmt::format("Converted {} of {} sheets from {} to {}", outcome.worksheets - outcome.failed,
                            outcome.worksheets, to_display_text(config.input_path),
                            to_display_text(config.output_path)));
  return outcome;
}

// convert_all_sheets over one reader; `tag` names the format ("XLSX" or
// "XLSB"). Memory refused on this thread while converting a sheet fails
// that sheet, as it fails a one-sheet conversion.
template <SheetReader Workbook>
Result<SheetsOutcome> run_all_sheets(const ConversionConfig& config, std::string_view tag, ProgressSink& sink,
                                     ConversionProgress* progress, const SheetHooks& hooks) {
  ConversionStage stage;
  Result<SheetsOutcome> outcome;
  Status ran = guarded_by_stage(stage, [&]() -> Status {
    outcome = run_all_sheets_steps<Workbook>(config, tag, sink, progress, hooks, stage);
    return {};
  });
  if (!ran) return unexpected<Error>(std::move(ran).error());
  return outcome;
}

}  // namespace gridpack
