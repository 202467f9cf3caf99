#include "convert/sheet_converter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/dcheck.hpp"
#include "parquet/metadata.hpp"
#include "workbook/cell_text.hpp"
#include "parquet/writer_settings.hpp"

namespace gridpack {

namespace {

// A chunk buffer is first reserved for at most this many cells; it grows as
// cells arrive, so memory follows the cells buffered, not the extent.
constexpr std::size_t kInitialChunkReservation = 1 << 16;

// Chunks of one sheet differ a little in size: sized exactly like the last,
// the next would often outgrow its buffers by a few bytes and double them.
std::size_t with_headroom(std::size_t size) { return size + size / 8; }

// The output file's settings: the batch size is the row group size, and
// serials of the 1900 system are the default a reader assumes, so only the
// other system is written down and such files keep their bytes.
parquet::WriterSettings settings_for(const ConversionConfig& config, bool date1904) {
  parquet::WriterSettings settings = parquet::build_writer_settings(config.batch_size);
  if (date1904) settings.key_value_metadata.push_back(parquet::KeyValue{"gridpack.date_system", "1904"});
  return settings;
}

// A schema of nullable fields with the given names and types, in order.
SchemaPtr make_typed_schema(const std::vector<std::string>& names, const std::vector<ColumnType>& types) {
  std::vector<Field> fields;
  fields.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) fields.push_back(Field{names[i], true, types[i]});
  return std::make_shared<const Schema>(std::move(fields));
}

}  // namespace

std::vector<std::string> make_column_names(const std::map<std::uint32_t, std::string>& header_cells,
                                           std::uint64_t column_count, std::uint32_t first_column) {
  std::vector<std::string> names;
  names.reserve(column_count);
  for (std::uint64_t i = 0; i < column_count; ++i) {
    const auto col = static_cast<std::uint32_t>(first_column + i);
    auto it = header_cells.find(col);
    std::string name = it == header_cells.end() ? std::string() : it->second;
    if (name.empty()) name = fmt::format("Field_{}", i);
    names.push_back(std::move(name));
  }
  // A repeat takes the smallest "_{n}" (n >= 2) that is neither a name of
  // the header row (defaults included) nor given to an earlier column: first
  // occurrences keep their names, and no two columns share one.
  std::unordered_set<std::string> taken(names.begin(), names.end());
  // Per name met so far, where the search for its next suffix resumes:
  // every smaller one is taken, and taken names stay taken. The keys view
  // first occurrences, which keep their text, so repeats are renamed in
  // place.
  std::unordered_map<std::string_view, std::uint64_t> next_suffix;
  for (std::string& name : names) {
    const auto [entry, first] = next_suffix.try_emplace(name, 2);
    if (first) continue;
    std::uint64_t& n = entry->second;
    std::string candidate;
    do {
      candidate = fmt::format("{}_{}", entry->first, n++);
    } while (taken.contains(candidate));
    taken.insert(candidate);
    name = std::move(candidate);
  }
  return names;
}

Result<std::unique_ptr<SheetConverter>> SheetConverter::create(const ConversionConfig& config,
                                                               const SheetExtent& extent, ProgressSink& sink,
                                                               const SharedStringTable* strings,
                                                               bool date1904, ColumnTypeSurvey* survey) {
  sink.progress(fmt::format("Sheet dimensions: rows {}-{}, cols {}-{}", extent.first_row, extent.last_row,
                            extent.first_col, extent.last_col));
  if (date1904) sink.progress("Date system: 1904 (serial 0 is 1904-01-01)");
  if (config.batch_size == 0) return fail("Batch size must be greater than 0");
  return std::unique_ptr<SheetConverter>(new SheetConverter(config, extent, sink, strings, date1904, survey));
}

SheetConverter::SheetConverter(const ConversionConfig& config, const SheetExtent& extent, ProgressSink& sink,
                               const SharedStringTable* strings, bool date1904, ColumnTypeSurvey* survey)
    : sink_(&sink),
      strings_(strings),
      survey_(survey),
      pipeline_(PipelineSetup{extent.first_col, config.busy_slots, config.output_path,
                              settings_for(config, date1904), config.make_sink, config.stop, date1904},
                sink),
      column_count_(static_cast<std::uint32_t>(extent.last_col - extent.first_col + 1u)),
      batch_size_(config.batch_size),
      header_row_(
          static_cast<std::uint32_t>(extent.first_row + static_cast<std::uint32_t>(config.skip_rows))),
      first_column_(extent.first_col) {
  cell_buffer_ = pipeline_.take_chunk([this] { return fresh_chunk_buffer(); });
}

SheetConverter::~SheetConverter() { pipeline_.stop(); }

CellChunk SheetConverter::fresh_chunk_buffer() const {
  CellChunk chunk;
  chunk.cells.reserve(chunk_reservation());
  chunk.runs.reserve(with_headroom(last_chunk_runs_));
  chunk.carried.reserve(with_headroom(last_chunk_bytes_));
  return chunk;
}

std::size_t SheetConverter::chunk_reservation() const {
  const std::uint64_t full = column_count_ * batch_size_;  // May wrap; only a hint.
  const std::size_t bound =
      last_chunk_cells_ != 0 ? with_headroom(last_chunk_cells_) : kInitialChunkReservation;
  if (full / batch_size_ != column_count_) return bound;
  return static_cast<std::size_t>(std::min<std::uint64_t>(full, bound));
}

Status SheetConverter::text_too_large() { return fail("Text column too large for 32-bit offsets"); }

std::string SheetConverter::text_of(SharedStringRef ref) const { return std::string((*strings_)[ref.index]); }

std::string SheetConverter::text_of(const CellValue& value) const { return cell_to_text(value); }

template <typename Carried>
Status SheetConverter::take_cell(std::uint32_t row, std::uint32_t col, const Carried& carried) {
  if (header_done_) {
    if (row != current_row_) {
      const bool back_to_earlier_row = row < *current_row_;
      ++rows_in_chunk_;
      current_row_ = row;
      ++total_rows_;
      if (rows_in_chunk_ >= batch_size_) GRIDPACK_TRY(send_chunk());
      // This row goes into the chunk being filled: from it on, batches may
      // fall short of batch-size rows.
      if (back_to_earlier_row) rows_ascending_ = false;
    }
    cell_buffer_.append(row, col, carried);
    return {};
  }

  if (row == header_row_) {
    header_row_has_cells_ = true;
  } else if (row > header_row_ && !first_row_after_header_) {
    first_row_after_header_ = row;
  }
  if (current_row_ && row != *current_row_) {
    if (*current_row_ == header_row_) {
      GRIDPACK_TRY(complete_header());
      cell_buffer_.append(row, col, carried);
      current_row_ = row;
      return {};
    }
    header_cells_.clear();
  }
  current_row_ = row;
  header_cells_.insert_or_assign(col, text_of(carried));
  return {};
}

// process_cell, inline, calls these for every cell but the usual one.
template Status SheetConverter::take_cell(std::uint32_t row, std::uint32_t col, const std::string_view& carried);
template Status SheetConverter::take_cell(std::uint32_t row, std::uint32_t col, const SharedStringRef& carried);
template Status SheetConverter::take_cell(std::uint32_t row, std::uint32_t col, const CellValue& carried);

Status SheetConverter::complete_header() {
  column_names_ = name_columns();
  header_done_ = true;
  // The first chunk's cells decide the survey's types, unless they are known.
  if (survey_ != nullptr && !survey_->types_fixed()) return {};
  return start_pipeline();
}

std::vector<std::string> SheetConverter::name_columns() {
  std::vector<std::string> names = make_column_names(header_cells_, column_count_, first_column_);
  sink_->progress(fmt::format("Found headers: {} columns", names.size()));
  header_cells_.clear();
  return names;
}

Status SheetConverter::start_pipeline() {
  pipeline_started_ = true;
  SchemaPtr schema;
  if (survey_ == nullptr) {
    schema = make_utf8_schema(column_names_);
    // Only the error lines need the names, and only with a survey.
    column_names_ = std::vector<std::string>();
  } else {
    if (!survey_->types_fixed()) survey_->fix_types();
    sink_->progress(survey_->types_line());
    schema = make_typed_schema(column_names_, survey_->types());
  }
  GRIDPACK_TRY(pipeline_.start_workers(std::move(schema)));
  return pipeline_.start_writer();
}

Status SheetConverter::send_chunk(bool last) {
  if (!pipeline_started_) GRIDPACK_TRY(start_pipeline());
  if (!pipeline_.accepts_chunks()) return {};
  CellChunk chunk = std::move(cell_buffer_);
  cell_buffer_ = CellChunk();
  chunk.sequence = next_sequence_;
  chunk.strings = strings_;
  chunk.whole_row_group = rows_ascending_;
  if (!chunk.cells.empty()) {
    last_chunk_cells_ = chunk.cells.size();
    last_chunk_runs_ = chunk.runs.size();
    last_chunk_bytes_ = chunk.carried.size();
  }
  if (!pipeline_.send_chunk(std::move(chunk))) return pipeline_.workers_gone();
  ++next_sequence_;
  rows_in_chunk_ = 0;
  // Storage handed back by a worker is reused as it is; fresh storage is
  // sized like the last chunk, so that filling it rarely reallocates.
  if (!last) cell_buffer_ = pipeline_.take_chunk([this] { return fresh_chunk_buffer(); });
  return {};
}

Status SheetConverter::finish() {
  GRIDPACK_DCHECK(!finish_called_);
  finish_called_ = true;
  // Rows after a header row without cells would be dropped without a word.
  if (!header_done_ && !header_row_has_cells_ && first_row_after_header_) {
    return fail(fmt::format("Header row {} has no cells; the first later row with cells is {}",
                            header_row_, *first_row_after_header_));
  }
  if (!header_done_) {
    // No data row followed the header row: the file is still written, with
    // the header's column names and no rows, so that success always leaves
    // a file at the output path. The cells kept are the header row's only
    // when it was the last row with cells.
    if (current_row_ != header_row_) header_cells_.clear();
    GRIDPACK_TRY(complete_header());
  }
  if (!pipeline_started_) GRIDPACK_TRY(start_pipeline());
  if (!cell_buffer_.empty()) GRIDPACK_TRY(send_chunk(/*last=*/true));
  if (survey_ == nullptr) return pipeline_.finish(next_sequence_);
  // Error cells of typed columns became null: the footer counts them, and
  // once the file is complete the console names them.
  std::vector<parquet::KeyValue> closing_entries;
  if (std::string counts = survey_->error_counts(); !counts.empty()) {
    closing_entries.push_back(parquet::KeyValue{"gridpack.error_cells_as_null", std::move(counts)});
  }
  GRIDPACK_TRY(pipeline_.finish(next_sequence_, std::move(closing_entries)));
  for (const std::string& line : survey_->error_lines(column_names_)) sink_->progress(line);
  return {};
}

}  // namespace gridpack
