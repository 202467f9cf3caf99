/*
 * Encodes one row group column by column into an EncodedRowGroup, through a single
 * ColumnChunkWriter that the columns share. Both encode overloads run on the steps a caller can
 * also drive directly: begin_row_group resets the output and the column counter,
 * encode_next_column writes one chunk and advances the counter, and finish_row_group checks that
 * the counter reached the schema's field count. The steps share the heap-held State, whose failed
 * flag is raised while a chunk is being built and on a mismatched column; once it stays set, later
 * calls return an error.
 */
#include "parquet/row_group_encoder.hpp"

#include <string>
#include <utility>

#include "core/dcheck.hpp"
#include "parquet/page_compressor.hpp"

namespace gridpack::parquet {

// Members are initialised in declaration order, so column has to stay below settings and
// workspace, which its constructor receives; it is also destroyed before them.
struct RowGroupEncoder::State {
  State(SchemaPtr s, WriterSettings w, PageCompressor compressor)
      : schema(std::move(s)),
        settings(std::move(w)),
        workspace(std::move(compressor)),
        column(settings, workspace) {}

  SchemaPtr schema;
  WriterSettings settings;
  PageWorkspace workspace;
  ColumnChunkWriter column;  // Refers to settings and workspace.
  // Per column, the dictionary entries of its last chunk: the next chunk's
  // table is sized for as many, since columns differ widely in them.
  std::vector<std::size_t> distinct_by_column;
  std::size_t next_column = 0;  // Of the row group being encoded.
  bool failed = false;          // A chunk was left half built.
};

RowGroupEncoder::RowGroupEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here, not in the header, because unique_ptr needs the
// complete State to delete it.
RowGroupEncoder::RowGroupEncoder(RowGroupEncoder&&) noexcept = default;
RowGroupEncoder& RowGroupEncoder::operator=(RowGroupEncoder&&) noexcept = default;
RowGroupEncoder::~RowGroupEncoder() = default;

Result<RowGroupEncoder> RowGroupEncoder::create(SchemaPtr schema, WriterSettings settings) {
  if (schema == nullptr) return fail("Parquet writer needs a schema");
  if (settings.max_row_group_rows == 0) return fail("Row group row limit must be at least 1");
  GRIDPACK_ASSIGN_OR_RETURN(PageCompressor compressor, PageCompressor::create(settings.zstd_level));
  return RowGroupEncoder(
      std::make_unique<State>(std::move(schema), std::move(settings), std::move(compressor)));
}

Status RowGroupEncoder::encode(const RecordBatch& batch, EncodedRowGroup& out) {
  const BatchRows whole{&batch, 0, batch.num_rows()};
  return encode(std::span<const BatchRows>(&whole, 1), out);
}

Status RowGroupEncoder::encode(std::span<const BatchRows> parts, EncodedRowGroup& out) {
  State& s = *state_;
  if (s.failed) return fail("Row group encoder stopped after an earlier error");
  const std::size_t columns = s.schema->num_fields();
  std::uint64_t rows = 0;
  for (const BatchRows& part : parts) {
    // Compared by subtraction, since offset + count could wrap around and pass.
    GRIDPACK_DCHECK(part.offset <= part.batch->num_rows() &&
                    part.count <= part.batch->num_rows() - part.offset);
    if (part.batch->num_columns() != columns) {
      return fail("Record batch has " + std::to_string(part.batch->num_columns()) +
                  " columns, the file has " + std::to_string(columns));
    }
    // The limit applies to the sum: with max_row_group_rows at 100, parts of 60 and 50 rows give
    // 110, which begin_row_group refuses before it clears out.
    rows += part.count;
  }
  GRIDPACK_TRY(begin_row_group(rows, out));
  for (std::size_t c = 0; c < columns; ++c) {
    const ColumnType type = s.schema->field(c).type;
    // The types of all parts are compared before the first append, so the fill below can pick the
    // column accessor from the schema's type alone.
    for (const BatchRows& part : parts) {
      if (part.batch->type(c) != type) {
        s.failed = true;
        return fail("Column " + std::to_string(c) + " of a record batch has another type than the file's");
      }
    }
    GRIDPACK_TRY(encode_next_column(out, [&](ColumnChunkWriter& column) -> Status {
      for (const BatchRows& part : parts) {
        if (type == ColumnType::text) {
          GRIDPACK_TRY(column.append(part.batch->column(c), part.offset, part.count));
        } else {
          GRIDPACK_TRY(column.append(part.batch->value_column(c), part.offset, part.count));
        }
      }
      return {};
    }));
  }
  return finish_row_group(out);
}

Status RowGroupEncoder::begin_row_group(std::uint64_t rows, EncodedRowGroup& out) {
  State& s = *state_;
  if (s.failed) return fail("Row group encoder stopped after an earlier error");
  if (rows == 0) return fail("A row group needs at least one row");
  if (rows > s.settings.max_row_group_rows) {
    return fail("A row group of " + std::to_string(rows) + " rows exceeds the limit of " +
                std::to_string(s.settings.max_row_group_rows));
  }
  const std::size_t columns = s.schema->num_fields();
  out.bytes.clear();
  // One slot per field must exist before encoding, because encode_next_column indexes out.columns
  // by the column counter.
  out.columns.resize(columns);
  // New entries start at 0; counts from an earlier row group survive, as the schema stays the
  // same, and serve as size hints again.
  s.distinct_by_column.resize(columns, 0);
  out.num_rows = static_cast<std::int64_t>(rows);
  out.total_byte_size = 0;
  s.next_column = 0;
  return {};
}

Status RowGroupEncoder::encode_column(std::span<const TextRef> values, EncodedRowGroup& out) {
  State& s = *state_;
  // Past the last field there is no type to compare, so the check is skipped and
  // encode_next_column reports the surplus column.
  if (s.next_column < s.schema->num_fields() &&
      s.schema->field(s.next_column).type != ColumnType::text) {
    s.failed = true;
    return fail("Column " + std::to_string(s.next_column) + " is not text");
  }
  // The expected count is the one begin_row_group stored in out, which is why the calls must share
  // the same out.
  if (values.size() != static_cast<std::uint64_t>(out.num_rows)) {
    state_->failed = true;
    return fail("A column of " + std::to_string(values.size()) + " rows in a row group of " +
                std::to_string(out.num_rows));
  }
  return encode_next_column(out,
                            [&](ColumnChunkWriter& column) { return column.append(values); });
}

Status RowGroupEncoder::encode_column(const ValueColumn& values, EncodedRowGroup& out) {
  State& s = *state_;
  if (values.length() != static_cast<std::uint64_t>(out.num_rows)) {
    s.failed = true;
    return fail("A column of " + std::to_string(values.length()) + " rows in a row group of " +
                std::to_string(out.num_rows));
  }
  if (s.next_column < s.schema->num_fields() &&
      s.schema->field(s.next_column).type != values.type()) {
    s.failed = true;
    return fail("Column " + std::to_string(s.next_column) + " holds values of another type than its field");
  }
  return encode_next_column(out, [&](ColumnChunkWriter& column) {
    return column.append(values, 0, values.length());
  });
}

template <typename Fill>
Status RowGroupEncoder::encode_next_column(EncodedRowGroup& out, Fill&& fill) {
  State& s = *state_;
  if (s.failed) return fail("Row group encoder stopped after an earlier error");
  const std::size_t c = s.next_column;
  if (c >= s.schema->num_fields()) {
    s.failed = true;
    return fail("Record batch has more than the file's " + std::to_string(s.schema->num_fields()) +
                " columns");
  }
  s.column.start_chunk(s.schema->fields()[c].name, s.distinct_by_column[c],
                       s.schema->fields()[c].type);
  // Raised ahead of the work so that an early return from fill or finish_chunk leaves it set: the
  // chunk writer would then hold part of a chunk, and the next column must not start on top of it.
  s.failed = true;  // Until the chunk is finished.
  GRIDPACK_TRY(fill(s.column));
  WrittenChunk& chunk = out.columns[c];
  GRIDPACK_TRY(s.column.finish_chunk(out.bytes, chunk));
  s.failed = false;
  // Read while the writer still holds this chunk's count, before the next start_chunk reuses it
  // for another column.
  s.distinct_by_column[c] = s.column.distinct_values();
  // Sums uncompressed sizes: chunks of 400 and 100 bytes make 500, however few bytes they take in
  // out.bytes.
  out.total_byte_size += chunk.metadata.total_uncompressed_size;
  // Advances only after success, so the counter equals the number of finished chunks.
  ++s.next_column;
  return {};
}

Status RowGroupEncoder::finish_row_group(EncodedRowGroup& out) {
  State& s = *state_;
  if (s.failed) return fail("Row group encoder stopped after an earlier error");
  // Only too few columns can show up here, since encode_next_column already refuses one too many.
  if (s.next_column != s.schema->num_fields()) {
    return fail("Record batch has " + std::to_string(s.next_column) + " columns, the file has " +
                std::to_string(s.schema->num_fields()));
  }
  out.total_compressed_size = static_cast<std::int64_t>(out.bytes.size());
  return {};
}

}  // namespace gridpack::parquet
