// Runs cells through a SheetConverter as a conversion does, for the
// converter's tests: the cells, the settings, and what the run printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/sheet_converter.hpp"
#include "support/recording_sink.hpp"

namespace gridpack::test_support {

// A cell with its text, or, when `shared` is set, naming that entry of the
// converter's shared-string table.
struct Cell {
  Cell(std::uint32_t row, std::uint32_t col, std::string text, std::optional<std::uint32_t> shared = std::nullopt)
      : row(row), col(col), text(std::move(text)), shared(shared) {}

  std::uint32_t row;
  std::uint32_t col;
  std::string text;
  std::optional<std::uint32_t> shared;
};

struct ConverterRun {
  Status status;
  std::string stdout_text;
  std::uint64_t total_rows = 0;
};

// Feeds the cells through a converter as a conversion does, capturing what
// it prints.
inline ConverterRun convert_cells(const std::vector<Cell>& cells, SheetExtent extent, ConversionConfig config,
                           const SharedStringTable* strings = nullptr) {
  ConverterRun run;
  RecordingSink sink;
  auto converter = SheetConverter::create(config, extent, sink, strings);
  if (!converter) {
    run.status = gridpack::unexpected(converter.error());
  } else {
    for (const Cell& cell : cells) {
      run.status = cell.shared ? (*converter)->process_cell(cell.row, cell.col, SharedStringRef{*cell.shared})
                               : (*converter)->process_cell(cell.row, cell.col, cell.text);
      if (!run.status) break;
    }
    if (run.status) run.status = (*converter)->finish();
    run.total_rows = (*converter)->total_rows();
  }
  if (converter) converter->reset();  // Joins its threads before the sink is read.
  run.stdout_text = sink.progress_text();
  return run;
}

inline ConversionConfig config_for(const std::string& output, std::uint64_t batch_size = 5000,
                            std::uint64_t skip_rows = 0) {
  ConversionConfig config;
  config.input_path = "in.xlsx";
  config.output_path = output;
  config.batch_size = batch_size;
  config.skip_rows = skip_rows;
  return config;
}

}  // namespace gridpack::test_support
