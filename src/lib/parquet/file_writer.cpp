#include "parquet/file_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "parquet/arrow_schema.hpp"
#include "parquet/metadata.hpp"

namespace gridpack::parquet {
namespace {

constexpr std::string_view kMagic = "PAR1";
constexpr std::string_view kRootName = "schema";

// Where one chunk's serialised page index sits in the in-memory index buffers.
struct IndexSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// A copy of rows [offset, offset + count) of `batch`.
Result<RecordBatch> copy_rows(const RecordBatch& batch, std::size_t offset, std::size_t count) {
  std::vector<Utf8Column> columns;
  columns.reserve(batch.num_columns());
  for (std::size_t c = 0; c < batch.num_columns(); ++c) {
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
  }
  return RecordBatch::make(batch.schema(), std::move(columns));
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
      if (batch.column(c).length() != rows) return fail("Record batch columns differ in length");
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
    RowGroupMetaData meta;
    meta.num_rows = group.num_rows;
    meta.file_offset = start;
    if (metadata_.row_groups.size() <= static_cast<std::size_t>(INT16_MAX)) {
      meta.ordinal = static_cast<std::int16_t>(metadata_.row_groups.size());
    }
    meta.total_byte_size = group.total_byte_size;
    meta.total_compressed_size = group.total_compressed_size;
    meta.columns.reserve(group.columns.size());
    for (const WrittenChunk& chunk : group.columns) {
      ColumnChunkMetaData& column = meta.columns.emplace_back(chunk.metadata);
      column.data_page_offset += start;
      if (column.dictionary_page_offset) *column.dictionary_page_offset += start;
      // The page index goes after the last row group; until then it is kept
      // serialised, with its place in the file filled in by write_page_index.
      column_index_spans_.push_back({column_indexes_.size(), 0});
      append_column_index(chunk.column_index, column_indexes_);
      column_index_spans_.back().length =
          column_indexes_.size() - column_index_spans_.back().offset;
      shifted_.page_locations.assign(chunk.offset_index.page_locations.begin(),
                                     chunk.offset_index.page_locations.end());
      for (PageLocation& page : shifted_.page_locations) page.offset += start;
      offset_index_spans_.push_back({offset_indexes_.size(), 0});
      append_offset_index(shifted_, offset_indexes_);
      offset_index_spans_.back().length =
          offset_indexes_.size() - offset_index_spans_.back().offset;
    }
    metadata_.num_rows += meta.num_rows;
    metadata_.row_groups.push_back(std::move(meta));
    return {};
  }

  Status write_page_index() {
    // All column indexes, then all offset indexes, each in row group and
    // column order.
    const auto column_indexes_start = static_cast<std::int64_t>(file_.position());
    GRIDPACK_TRY(file_.write(column_indexes_));
    const auto offset_indexes_start = static_cast<std::int64_t>(file_.position());
    GRIDPACK_TRY(file_.write(offset_indexes_));
    std::size_t chunk = 0;
    for (RowGroupMetaData& group : metadata_.row_groups) {
      for (ColumnChunkMetaData& column : group.columns) {
        const IndexSpan& ci = column_index_spans_[chunk];
        const IndexSpan& oi = offset_index_spans_[chunk];
        column.column_index_offset = column_indexes_start + static_cast<std::int64_t>(ci.offset);
        column.column_index_length = static_cast<std::int32_t>(ci.length);
        column.offset_index_offset = offset_indexes_start + static_cast<std::int64_t>(oi.offset);
        column.offset_index_length = static_cast<std::int32_t>(oi.length);
        ++chunk;
      }
    }
    return {};
  }

  Status write_footer() {
    metadata_.root_name = std::string(kRootName);
    metadata_.column_names.clear();
    for (const Field& field : schema_->fields()) metadata_.column_names.push_back(field.name);
    metadata_.key_value_metadata = {
        KeyValue{std::string(kArrowSchemaKey), arrow_schema_metadata_value(*schema_)}};
    metadata_.key_value_metadata.insert(metadata_.key_value_metadata.end(),
                                        settings_.key_value_metadata.begin(), settings_.key_value_metadata.end());
    metadata_.created_by = settings_.created_by;
    std::string footer;
    append_file_metadata(metadata_, footer);
    const auto length = static_cast<std::uint32_t>(footer.size());
    for (int b = 0; b < 4; ++b) footer.push_back(static_cast<char>((length >> (8 * b)) & 0xff));
    footer += kMagic;
    return file_.write(footer);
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
  FileMetaData metadata_;
  std::string column_indexes_;
  std::string offset_indexes_;
  std::vector<IndexSpan> column_index_spans_;  // One per written chunk, in file order.
  std::vector<IndexSpan> offset_index_spans_;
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
