// Assembles a sheet's cell stream into the output file.
//
// The converter finds the header row by number, names the output columns
// from it, then starts the eight batch workers and the writer thread of its
// Pipeline and sends the data cells to the workers in chunks of batch-size
// rows. finish() closes everything down in a fixed order and returns the
// writer's result. The converter owns its pipeline and so its threads:
// whether finish() ran or not, none of them is still running once the
// converter is gone. Used by one thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "columnar/schema.hpp"
#include "convert/cell_chunk.hpp"
#include "convert/column_type_survey.hpp"
#include "convert/conversion_config.hpp"
#include "convert/pipeline.hpp"
#include "convert/progress_sink.hpp"
#include "core/compiler.hpp"
#include "core/dcheck.hpp"
#include "core/error.hpp"
#include "core/sheet_extent.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/shared_string_table.hpp"

namespace gridpack {

class SheetConverter {
 public:
  // Reports the sheet dimensions line to `sink` and makes the pipeline, with
  // config.busy_slots busy slots (one per processor when unset). Fails with
  // "Batch size must be greater than 0" for a batch size of 0, before any
  // output file exists. The converter and its threads report their progress
  // lines and warnings to `sink`. Shared-string cells name entries of
  // `strings`, which the batch workers read when they build the columns.
  // REQUIRES: `sink` and `strings` (when given) outlive the converter, and
  // the table stays unchanged meanwhile.
  // A workbook whose serials count from 1904 (`date1904`) gets the line
  // "Date system: 1904 (serial 0 is 1904-01-01)" after the dimensions line,
  // and the footer entry gridpack.date_system = 1904 in its output, so that
  // a reader of the file can turn its serials into the right dates.
  // With a `survey` (--types auto) the columns take the survey's types: the
  // converter fixes them, unless they are fixed already, once its first
  // chunk is full (or at finish), and starts the workers only then, with
  // the line "Column types: ..." after "Found headers". The caller tells
  // the survey every data cell (in_data()); finish() records the counts of
  // error cells stored as null in the footer entry
  // gridpack.error_cells_as_null and, once the file is complete, reports
  // them, one line per column. REQUIRES: the survey outlives the
  // converter and covers the extent's columns.
  static Result<std::unique_ptr<SheetConverter>> create(const ConversionConfig& config,
                                                        const SheetExtent& extent, ProgressSink& sink,
                                                        const SharedStringTable* strings = nullptr,
                                                        bool date1904 = false,
                                                        ColumnTypeSurvey* survey = nullptr);

  SheetConverter(const SheetConverter&) = delete;
  SheetConverter& operator=(const SheetConverter&) = delete;

  // When finish() did not complete: tells the writer the conversion is
  // abandoned (so no complete-looking file is left), closes the channel ends
  // it holds, dropping the chunks not yet taken, and waits for the workers
  // and the writer to end.
  ~SheetConverter();

  // Takes one streamed cell, in stream order. Fails with "Worker channel
  // closed" when a chunk cannot be sent because every worker has ended (its
  // cause is what ended them: a worker's own error, else the writer's), and
  // with an out-of-memory error when a thread cannot be started. The text is
  // copied.
  GRIDPACK_ALWAYS_INLINE Status process_cell(std::uint32_t row, std::uint32_t col, std::string_view text) {
    // No column can hold a text this long; a chunk could not carry it either.
    if (text.size() >= CellChunk::kMaxRunBytes) [[unlikely]] return text_too_large();
    // A further cell of the data row being filled goes straight to the chunk.
    if (header_done_ && current_row_ == row) [[likely]] {
      cell_buffer_.append(row, col, text);
      return {};
    }
    return take_cell(row, col, text);
  }

  // The same for a cell whose text is shared string `ref.index`, which
  // travels to the workers as its index; the text is copied only there (or
  // here, for a header cell). REQUIRES: create() was given the table and it
  // holds the index.
  GRIDPACK_ALWAYS_INLINE Status process_cell(std::uint32_t row, std::uint32_t col, SharedStringRef ref) {
    GRIDPACK_DCHECK(strings_ != nullptr && ref.index < strings_->size());
    if (header_done_ && current_row_ == row) [[likely]] {
      cell_buffer_.append(row, col, ref);
      return {};
    }
    return take_cell(row, col, ref);
  }

  // The same for a cell of any kind, as a reader delivers it, which travels
  // to the workers as its value (see CellChunk::append): the text of a
  // number or other value is rendered only there (or here, for a header
  // cell). REQUIRES: as for a shared string, when the value is one.
  GRIDPACK_ALWAYS_INLINE Status process_cell(std::uint32_t row, std::uint32_t col, const CellValue& value) {
    const CellChunk::CarriedBytes carried = CellChunk::carried_bytes(value);
    if (carried.bytes.size() >= CellChunk::kMaxRunBytes) [[unlikely]] return text_too_large();
    if (header_done_ && current_row_ == row) [[likely]] {
      cell_buffer_.append(row, col, carried);
      return {};
    }
    return take_cell(row, col, value);
  }

  // Sends the last partial chunk, closes the channels, waits for the workers
  // and the writer, and returns the writer's result. When no data row came
  // (the header row was the last with cells, every cell lay before it, or
  // the sheet has none) the header completes here and the file holds its
  // column names and no rows; but when cells came after a header row that
  // has none, it fails with "Header row {h} has no cells; the first later
  // row with cells is {r}" and writes nothing. Fails with
  // "Missing record batch {n}" when a chunk sent never reached the file, the
  // error a batch worker ended with as its cause; with an internal error when
  // the writer thread ended abnormally. REQUIRES: called at most once.
  Status finish();

  // Data rows begun after the first one.
  std::uint64_t total_rows() const { return total_rows_; }

  // Whether the caller asked the conversion to stop (config.stop).
  bool stop_requested() const { return pipeline_.stop_requested(); }

  // Whether the header row is done, so that every cell taken since went to
  // the data: the cell process_cell just took is a data cell.
  bool in_data() const { return header_done_; }

 private:
  SheetConverter(const ConversionConfig& config, const SheetExtent& extent, ProgressSink& sink,
                 const SharedStringTable* strings, bool date1904, ColumnTypeSurvey* survey);

  // Every process_cell, for a cell that is not a further cell of the data
  // row being filled: `carried` is the text, the shared string's index or
  // the value.
  template <typename Carried>
  Status take_cell(std::uint32_t row, std::uint32_t col, const Carried& carried);
  static Status text_too_large();
  std::string text_of(std::string_view text) const { return std::string(text); }
  std::string text_of(SharedStringRef ref) const;
  std::string text_of(const CellValue& value) const;
  // Names the columns, then, unless they wait for the survey's types,
  // starts the pipeline.
  Status complete_header();
  // The output's column names, made from the header cells kept; reports
  // "Found headers: {n} columns".
  std::vector<std::string> name_columns();
  // Starts the workers over the columns' schema, then the writer; with a
  // survey, fixes its types first unless they are, and reports them.
  Status start_pipeline();
  // Sends the chunk being filled; unless it is the last, takes the next one
  // from the pool, which may wait for a worker to hand one back.
  Status send_chunk(bool last = false);
  std::size_t chunk_reservation() const;
  // An empty chunk reserved like the last one sent.
  CellChunk fresh_chunk_buffer() const;

  ProgressSink* sink_;
  const SharedStringTable* strings_;
  ColumnTypeSurvey* survey_;
  std::vector<std::string> column_names_;  // Once the header row is done.
  bool pipeline_started_ = false;
  Pipeline pipeline_;
  CellChunk cell_buffer_;
  std::optional<std::uint32_t> current_row_;
  std::map<std::uint32_t, std::string> header_cells_;
  std::optional<std::uint32_t> first_row_after_header_;  // Before the header completes.
  bool header_row_has_cells_ = false;
  std::uint64_t column_count_ = 0;
  std::uint64_t batch_size_ = 0;
  std::uint64_t rows_in_chunk_ = 0;
  std::uint64_t next_sequence_ = 0;
  std::uint64_t total_rows_ = 0;
  std::uint32_t header_row_ = 0;
  std::uint32_t first_column_ = 0;
  std::size_t last_chunk_cells_ = 0;  // Cells of the last chunk sent; sizes the next buffer.
  std::size_t last_chunk_runs_ = 0;   // Its row runs.
  std::size_t last_chunk_bytes_ = 0;  // Its arena's bytes.
  // No data row so far began below the row before it: every chunk sent
  // holds exactly batch-size distinct rows and is one row group of the file.
  bool rows_ascending_ = true;
  bool header_done_ = false;
  bool finish_called_ = false;
};

// Column names from the header cells: name i is the text under column
// first_column + i, "Field_{i}" when empty or missing. A name met again gets
// the smallest "_{n}" (n >= 2) appended that is neither a name of the header
// row (defaults included) nor given to an earlier column, so that no two
// columns share a name ("a", "a", "a_2" give "a", "a_3", "a_2"). Names are
// compared byte for byte: "A" and "a" are two names.
std::vector<std::string> make_column_names(const std::map<std::uint32_t, std::string>& header_cells,
                                           std::uint64_t column_count, std::uint32_t first_column);

}  // namespace gridpack
