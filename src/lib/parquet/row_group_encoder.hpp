// Turns record batch rows into one finished row group: every column chunk
// encoded (a text chunk as a dictionary page, then dictionary or PLAIN data
// pages; a chunk of fixed-width values as PLAIN data pages), compressed,
// with its statistics and page index, laid out as it will stand in the file.
//
// The encoded row group does not know where in the file it will go: its
// offsets count from its own first byte, and FileWriter::append_row_group
// moves them to the file position. So row groups can be encoded on any
// thread, each with its own encoder, and appended in order by one.
//
// An encoder holds one column-chunk writer and one page workspace (buffers,
// ZSTD context) that serve the columns one after the other, and keeps their
// storage from row group to row group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "columnar/record_batch.hpp"
#include "columnar/schema.hpp"
#include "columnar/text_ref.hpp"
#include "columnar/value_column.hpp"
#include "core/error.hpp"
#include "parquet/column_chunk_writer.hpp"
#include "parquet/page_workspace.hpp"
#include "parquet/writer_settings.hpp"

namespace gridpack::parquet {

struct EncodedRowGroup {
  std::string bytes;                  // The column chunks, in column order.
  std::vector<WrittenChunk> columns;  // One per column; offsets count from bytes[0].
  std::int64_t num_rows = 0;
  std::int64_t total_byte_size = 0;        // Uncompressed, page headers included.
  std::int64_t total_compressed_size = 0;  // As stored: bytes.size().
};

// Rows [offset, offset + count) of one batch.
struct BatchRows {
  const RecordBatch* batch = nullptr;
  std::size_t offset = 0;
  std::size_t count = 0;
};

class RowGroupEncoder {
 public:
  // An encoder for files of `schema` written with `settings`.
  static Result<RowGroupEncoder> create(SchemaPtr schema, WriterSettings settings);

  RowGroupEncoder(RowGroupEncoder&&) noexcept;
  RowGroupEncoder& operator=(RowGroupEncoder&&) noexcept;
  ~RowGroupEncoder();

  // Encodes all rows of `batch` as one row group into `out`, whose previous
  // contents are replaced and whose storage is reused. Fails when the batch
  // has no rows, more rows than a row group may hold (max_row_group_rows) or
  // another number of columns than the schema, and when a page cannot be
  // built; `out` is then incomplete, and the encoder refuses every later
  // row group.
  Status encode(const RecordBatch& batch, EncodedRowGroup& out);

  // The same for a row group made of several runs of rows, in order. Each
  // column receives the runs one by one, as it would from batches written
  // in turn, so the pages come out the same. REQUIRES: every part's rows lie
  // within its batch.
  Status encode(std::span<const BatchRows> parts, EncodedRowGroup& out);

  // The same for a row group handed over one column at a time, each
  // column's values by reference, so that the caller can build a column,
  // encode it and build the next in the same storage. The row group gets
  // the bytes encode() would give for columns of the same values: begin
  // with the row count, then each column in schema order, then finish.
  // Fails as encode() does (for a wrong column count, at finish), and when
  // a column has another number of rows. REQUIRES: the calls come in that
  // order, into the same `out`.
  Status begin_row_group(std::uint64_t rows, EncodedRowGroup& out);
  Status encode_column(std::span<const TextRef> values, EncodedRowGroup& out);
  // The next column when its field is not text: `values` is of the
  // field's type (else the call fails).
  Status encode_column(const ValueColumn& values, EncodedRowGroup& out);
  Status finish_row_group(EncodedRowGroup& out);

 private:
  struct State;
  explicit RowGroupEncoder(std::unique_ptr<State> state);
  // Encodes the next column of the row group begun, its rows added by
  // fill(ColumnChunkWriter&), which returns a Status.
  template <typename Fill>
  Status encode_next_column(EncodedRowGroup& out, Fill&& fill);

  std::unique_ptr<State> state_;  // Stays put: the chunk writer refers into it.
};

}  // namespace gridpack::parquet
