#include "parquet/file_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "parquet/arrow_schema.hpp"
#include "parquet/column_chunk_writer.hpp"
#include "parquet/metadata.hpp"
#include "parquet/page_compressor.hpp"

namespace gridpack::parquet {
namespace {

constexpr std::string_view kMagic = "PAR1";
constexpr std::string_view kRootName = "schema";

// Where one chunk's serialised page index sits in the in-memory index buffers.
struct IndexSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

class ParquetFileWriter final : public FileWriter {
 public:
  ParquetFileWriter(OutputFile file, SchemaPtr schema, WriterSettings settings,
                    PageCompressor compressor)
      : file_(std::move(file)),
        schema_(std::move(schema)),
        settings_(std::move(settings)),
        workspace_(std::move(compressor)) {
    columns_.reserve(schema_->num_fields());
    for (const Field& field : schema_->fields()) {
      columns_.emplace_back(field.name, settings_, workspace_);
    }
  }

  Status write_batch(const RecordBatch& batch) override {
    GRIDPACK_TRY(check_usable());
    if (batch.num_columns() != columns_.size()) {
      return fail("Record batch has " + std::to_string(batch.num_columns()) +
                  " columns, the file has " + std::to_string(columns_.size()));
    }
    const std::size_t rows = batch.num_rows();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (batch.column(c).length() != rows) return fail("Record batch columns differ in length");
    }
    std::size_t offset = 0;
    while (offset < rows) {
      // Fill the open row group up to its limit; the rest opens the next one.
      const std::size_t room = static_cast<std::size_t>(settings_.max_row_group_rows - open_rows_);
      const std::size_t take = std::min(room, rows - offset);
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        GRIDPACK_TRY(guard(columns_[c].append(batch.column(c), offset, take)));
      }
      open_rows_ += take;
      offset += take;
      if (open_rows_ == settings_.max_row_group_rows) GRIDPACK_TRY(guard(write_row_group()));
    }
    return {};
  }

  Status close() override {
    GRIDPACK_TRY(check_usable());
    closed_ = true;
    if (open_rows_ > 0) GRIDPACK_TRY(guard(write_row_group()));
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

  // Marks the writer failed when `status` is an error: the file is then
  // incomplete and nothing more may be added to it.
  Status guard(Status status) {
    if (!status) failed_ = true;
    return status;
  }

  Status write_row_group() {
    RowGroupMetaData group;
    group.num_rows = static_cast<std::int64_t>(open_rows_);
    group.file_offset = static_cast<std::int64_t>(file_.position());
    if (metadata_.row_groups.size() <= static_cast<std::size_t>(INT16_MAX)) {
      group.ordinal = static_cast<std::int16_t>(metadata_.row_groups.size());
    }
    group.columns.reserve(columns_.size());
    for (ColumnChunkWriter& column : columns_) {
      GRIDPACK_ASSIGN_OR_RETURN(WrittenChunk chunk, column.write_chunk(file_));
      group.total_byte_size += chunk.metadata.total_uncompressed_size;
      group.total_compressed_size += chunk.metadata.total_compressed_size;
      // The page index goes after the last row group; until then it is kept
      // serialised, with its place in the file filled in by write_page_index.
      column_index_spans_.push_back({column_indexes_.size(), 0});
      append_column_index(chunk.column_index, column_indexes_);
      column_index_spans_.back().length =
          column_indexes_.size() - column_index_spans_.back().offset;
      offset_index_spans_.push_back({offset_indexes_.size(), 0});
      append_offset_index(chunk.offset_index, offset_indexes_);
      offset_index_spans_.back().length =
          offset_indexes_.size() - offset_index_spans_.back().offset;
      group.columns.push_back(std::move(chunk.metadata));
    }
    metadata_.num_rows += group.num_rows;
    metadata_.row_groups.push_back(std::move(group));
    open_rows_ = 0;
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
    metadata_.created_by = settings_.created_by;
    std::string footer;
    append_file_metadata(metadata_, footer);
    const auto length = static_cast<std::uint32_t>(footer.size());
    for (int b = 0; b < 4; ++b) footer.push_back(static_cast<char>((length >> (8 * b)) & 0xff));
    footer += kMagic;
    return file_.write(footer);
  }

  OutputFile file_;
  SchemaPtr schema_;
  WriterSettings settings_;
  PageWorkspace workspace_;
  std::vector<ColumnChunkWriter> columns_;  // One per field; they share workspace_.
  std::uint64_t open_rows_ = 0;             // Rows in the open row group.
  FileMetaData metadata_;
  std::string column_indexes_;
  std::string offset_indexes_;
  std::vector<IndexSpan> column_index_spans_;  // One per written chunk, in file order.
  std::vector<IndexSpan> offset_index_spans_;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace

Result<std::unique_ptr<FileWriter>> FileWriter::create(OutputFile file, SchemaPtr schema,
                                                       WriterSettings settings) {
  if (schema == nullptr) return fail("Parquet writer needs a schema");
  if (settings.max_row_group_rows == 0) return fail("Row group row limit must be at least 1");
  GRIDPACK_ASSIGN_OR_RETURN(PageCompressor compressor, PageCompressor::create(settings.zstd_level));
  GRIDPACK_TRY(file.write(kMagic));
  return std::unique_ptr<FileWriter>(std::make_unique<ParquetFileWriter>(
      std::move(file), std::move(schema), std::move(settings), std::move(compressor)));
}

}  // namespace gridpack::parquet
