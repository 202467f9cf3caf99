#include "parquet/file_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "parquet/arrow_schema.hpp"
#include "parquet/footer_row_groups.hpp"
#include "parquet/metadata.hpp"
#include "parquet/packed_bytes.hpp"

namespace gridpack::parquet {
namespace {

constexpr std::string_view kMagic = "PAR1";
constexpr std::string_view kRootName = "schema";

// A copy of rows [offset, offset + count) of `batch`.
Result<RecordBatch> copy_rows(const RecordBatch& batch, std::size_t offset, std::size_t count) {
  std::vector<Utf8Column> columns;
  std::vector<ValueColumn> values;
  columns.reserve(batch.num_columns());
  const bool typed = !all_text(*batch.schema());
  if (typed) values.reserve(batch.num_columns());
  for (std::size_t c = 0; c < batch.num_columns(); ++c) {
    if (batch.type(c) != ColumnType::text) {
      ValueColumnBuilder builder(batch.type(c));
      builder.reserve(count);
      builder.append_rows(batch.value_column(c), offset, count);
      values.push_back(builder.finish());
      columns.emplace_back();
      continue;
    }
    const Utf8Column& column = batch.column(c);
    Utf8ColumnBuilder builder;
    builder.reserve(count);
    for (std::size_t r = offset; r < offset + count; ++r) {
      if (column.is_null(r)) {
        builder.append_null();
      } else {
        builder.append(column.value(r));
      }
    }
    GRIDPACK_ASSIGN_OR_RETURN(Utf8Column copy, builder.finish());
    columns.push_back(std::move(copy));
    if (typed) values.emplace_back();
  }
  return RecordBatch::make(batch.schema(), std::move(columns), std::move(values));
}

// The rows of column c of `batch`, of whichever kind its field is.
std::size_t column_length(const RecordBatch& batch, std::size_t c) {
  return batch.type(c) == ColumnType::text ? batch.column(c).length()
                                           : batch.value_column(c).length();
}

// The sink, counting the bytes it has taken: where the next one lands in
// the file.
class PositionedSink {
 public:
  explicit PositionedSink(std::unique_ptr<ByteSink> sink) : sink_(std::move(sink)) {}

  Status write(std::string_view bytes) {
    GRIDPACK_TRY(sink_->write(bytes));
    position_ += bytes.size();
    return {};
  }
  std::uint64_t position() const { return position_; }
  Status close() { return sink_->close(); }

 private:
  std::unique_ptr<ByteSink> sink_;
  std::uint64_t position_ = 0;
};

class ParquetFileWriter final : public FileWriter {
 public:
  ParquetFileWriter(PositionedSink file, SchemaPtr schema, WriterSettings settings)
      : file_(std::move(file)), schema_(std::move(schema)), settings_(std::move(settings)) {}

  Status write_batch(const RecordBatch& batch) override {
    GRIDPACK_TRY(check_usable());
    if (batch.num_columns() != schema_->num_fields()) {
      return fail("Record batch has " + std::to_string(batch.num_columns()) +
                  " columns, the file has " + std::to_string(schema_->num_fields()));
    }
    const std::size_t rows = batch.num_rows();
    for (std::size_t c = 0; c < batch.num_columns(); ++c) {
      if (column_length(batch, c) != rows) return fail("Record batch columns differ in length");
    }
    std::size_t offset = 0;
    while (offset < rows) {
      // Fill the open row group up to its limit; the rest opens the next one.
      const std::size_t room = static_cast<std::size_t>(settings_.max_row_group_rows - open_rows_);
      const std::size_t take = std::min(room, rows - offset);
      if (take == room) {
        GRIDPACK_TRY(guard(write_open_row_group(BatchRows{&batch, offset, take})));
      } else {
        // The batch ends before the row group fills: its rows wait, copied,
        // for the next batch or for close().
        GRIDPACK_ASSIGN_OR_RETURN(RecordBatch held, guard(copy_rows(batch, offset, take)));
        held_.push_back(std::move(held));
        open_rows_ += take;
      }
      offset += take;
    }
    return {};
  }

  Status append_row_group(const EncodedRowGroup& group) override {
    GRIDPACK_TRY(check_usable());
    if (open_rows_ > 0) {
      return fail("A row group cannot follow the " + std::to_string(open_rows_) +
                  " rows that wait for theirs");
    }
    if (group.columns.size() != schema_->num_fields()) {
      return fail("Row group has " + std::to_string(group.columns.size()) +
                  " columns, the file has " + std::to_string(schema_->num_fields()));
    }
    if (group.num_rows <= 0 ||
        static_cast<std::uint64_t>(group.num_rows) > settings_.max_row_group_rows) {
      return fail("Row group of " + std::to_string(group.num_rows) +
                  " rows does not fit a row limit of " +
                  std::to_string(settings_.max_row_group_rows));
    }
    return guard(write_row_group(group));
  }

  void add_footer_entry(KeyValue entry) override {
    settings_.key_value_metadata.push_back(std::move(entry));
  }

  Status close() override {
    GRIDPACK_TRY(check_usable());
    closed_ = true;
    if (open_rows_ > 0) GRIDPACK_TRY(guard(write_open_row_group(std::nullopt)));
    GRIDPACK_TRY(guard(write_page_index()));
    GRIDPACK_TRY(guard(write_footer()));
    return guard(file_.close());
  }

 private:
  Status check_usable() const {
    if (failed_) return fail("Parquet writer stopped after an earlier error");
    if (closed_) return fail("Parquet writer is closed");
    return {};
  }

  // Marks the writer failed when `result` is an error: the file is then
  // incomplete and nothing more may be added to it.
  template <typename T>
  Result<T> guard(Result<T> result) {
    if (!result) failed_ = true;
    return result;
  }

  // Encodes the held rows, then `last` when given, as one row group and
  // writes it.
  Status write_open_row_group(std::optional<BatchRows> last) {
    if (!encoder_) {
      GRIDPACK_ASSIGN_OR_RETURN(RowGroupEncoder encoder, RowGroupEncoder::create(schema_, settings_));
      encoder_.emplace(std::move(encoder));
    }
    parts_.clear();
    for (const RecordBatch& held : held_) parts_.push_back({&held, 0, held.num_rows()});
    if (last) parts_.push_back(*last);
    GRIDPACK_TRY(encoder_->encode(parts_, encoded_));
    held_.clear();
    open_rows_ = 0;
    return write_row_group(encoded_);
  }

  Status write_row_group(const EncodedRowGroup& group) {
    const auto start = static_cast<std::int64_t>(file_.position());
    GRIDPACK_TRY(file_.write(group.bytes));
    RowGroupMetaData& meta = row_group_;
    meta.num_rows = group.num_rows;
    meta.file_offset = start;
    meta.ordinal.reset();
    if (row_groups_.size() <= static_cast<std::size_t>(INT16_MAX)) {
      meta.ordinal = static_cast<std::int16_t>(row_groups_.size());
    }
    meta.total_byte_size = group.total_byte_size;
    meta.total_compressed_size = group.total_compressed_size;
    meta.columns.resize(group.columns.size());
    page_index_lengths_.clear();
    for (std::size_t c = 0; c < group.columns.size(); ++c) {
      const WrittenChunk& chunk = group.columns[c];
      ColumnChunkMetaData& column = meta.columns[c];
      column = chunk.metadata;
      column.data_page_offset += start;
      if (column.dictionary_page_offset) *column.dictionary_page_offset += start;
      // The page index goes after the last row group; until then it is kept
      // serialised, and the footer finds each chunk's by its length.
      const std::uint64_t column_index_start = column_indexes_.size();
      append_column_index(chunk.column_index, column_indexes_.open_block());
      GRIDPACK_TRY(column_indexes_.seal_if_full());
      shifted_.page_locations.assign(chunk.offset_index.page_locations.begin(),
                                     chunk.offset_index.page_locations.end());
      for (PageLocation& page : shifted_.page_locations) page.offset += start;
      const std::uint64_t offset_index_start = offset_indexes_.size();
      append_offset_index(shifted_, offset_indexes_.open_block());
      GRIDPACK_TRY(offset_indexes_.seal_if_full());
      page_index_lengths_.push_back(
          {static_cast<std::int32_t>(column_indexes_.size() - column_index_start),
           static_cast<std::int32_t>(offset_indexes_.size() - offset_index_start)});
    }
    num_rows_ += meta.num_rows;
    return row_groups_.add(meta, page_index_lengths_);
  }

  Status write_page_index() {
    // All column indexes, then all offset indexes, each in row group and
    // column order.
    const auto write = [&](std::string_view bytes) { return file_.write(bytes); };
    page_index_starts_.column_indexes = static_cast<std::int64_t>(file_.position());
    GRIDPACK_TRY(column_indexes_.for_each_block(write));
    page_index_starts_.offset_indexes = static_cast<std::int64_t>(file_.position());
    return offset_indexes_.for_each_block(write);
  }

  Status write_footer() {
    FileMetaData metadata;
    metadata.root_name = std::string(kRootName);
    for (const Field& field : schema_->fields()) metadata.column_names.push_back(field.name);
    if (!all_text(*schema_)) {
      for (const Field& field : schema_->fields()) metadata.column_types.push_back(field.type);
    }
    metadata.num_rows = num_rows_;
    metadata.key_value_metadata = {
        KeyValue{std::string(kArrowSchemaKey), arrow_schema_metadata_value(*schema_)}};
    metadata.key_value_metadata.insert(metadata.key_value_metadata.end(),
                                       settings_.key_value_metadata.begin(),
                                       settings_.key_value_metadata.end());
    metadata.created_by = settings_.created_by;
    // The footer goes out in pieces: with many row groups it is too large to
    // be built whole beside the entries it is built from.
    const std::uint64_t start = file_.position();
    GRIDPACK_TRY(row_groups_.write_footer(metadata, page_index_starts_,
                                          [&](std::string_view bytes) { return file_.write(bytes); }));
    const auto length = static_cast<std::uint32_t>(file_.position() - start);
    std::string trailer;
    for (int b = 0; b < 4; ++b) trailer.push_back(static_cast<char>((length >> (8 * b)) & 0xff));
    trailer += kMagic;
    return file_.write(trailer);
  }

  PositionedSink file_;  // The file's bytes so far, as the sink took them.
  SchemaPtr schema_;
  WriterSettings settings_;
  // For write_batch: made at its first use, so that a writer that is only
  // handed encoded row groups holds no encoder.
  std::optional<RowGroupEncoder> encoder_;
  EncodedRowGroup encoded_;
  std::vector<RecordBatch> held_;  // Rows of the open row group, in order.
  std::vector<BatchRows> parts_;
  std::uint64_t open_rows_ = 0;    // Rows in held_.
  OffsetIndex shifted_;            // One chunk's offset index, moved to its file position.
  RowGroupMetaData row_group_;     // The last row group's entry, its storage reused.
  std::vector<PageIndexLengths> page_index_lengths_;  // Of the last row group's chunks.
  FooterRowGroups row_groups_;     // Every row group's entry, kept for the footer.
  std::int64_t num_rows_ = 0;      // In all row groups.
  PackedBytes column_indexes_;     // Serialised, in row group and column order.
  PackedBytes offset_indexes_;
  PageIndexStarts page_index_starts_;  // Set once the page index is written.
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace

Result<std::unique_ptr<FileWriter>> FileWriter::create(std::unique_ptr<ByteSink> sink, SchemaPtr schema,
                                                       WriterSettings settings) {
  if (schema == nullptr) return fail("Parquet writer needs a schema");
  if (settings.max_row_group_rows == 0) return fail("Row group row limit must be at least 1");
  PositionedSink file(std::move(sink));
  GRIDPACK_TRY(file.write(kMagic));
  return std::unique_ptr<FileWriter>(std::make_unique<ParquetFileWriter>(
      std::move(file), std::move(schema), std::move(settings)));
}

Result<std::unique_ptr<FileWriter>> FileWriter::create(OutputFile file, SchemaPtr schema,
                                                       WriterSettings settings) {
  return create(std::make_unique<OutputFileSink>(std::move(file)), std::move(schema), std::move(settings));
}

}  // namespace gridpack::parquet
