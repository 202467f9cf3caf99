#include "convert/batch_worker.hpp"

#include <optional>
#include <span>
#include <utility>

#include "convert/batch_builder.hpp"
#include "convert/chunk_columns.hpp"
#include "convert/typed_column_builder.hpp"
#include "parquet/row_group_encoder.hpp"

namespace gridpack {
namespace {

// Encodes the chunk's batch as one row group into `group`, column by
// column, laid out in the workspace's layout: each column's values go by
// reference into the chunk and its shared-string table, so no text is
// copied and the layout's storage serves batch after batch. Fails as
// building the batch would when a column's texts are too large.
Status encode_text_chunk(const CellChunk& chunk, const BatchWorkerContext& context, BatchWorkspace& workspace,
                         parquet::EncodedRowGroup& group) {
  const std::uint64_t column_count = context.schema->num_fields();
  ChunkColumns& layout = workspace.layout;
  parquet::RowGroupEncoder& encoder = *workspace.encoder;
  layout.lay_out_values(chunk, column_count, context.first_column);
  if (Status fits = layout.check_text_limit(); !fits) {
    return fail("Failed to create record batch", std::move(fits).error());
  }
  GRIDPACK_TRY(encoder.begin_row_group(layout.row_count(), group));
  for (std::uint64_t k = 0; k < column_count; ++k) {
    GRIDPACK_TRY(encoder.encode_column(layout.column_values(k), group));
  }
  return encoder.finish_row_group(group);
}

// The same for a schema with fields that are not text: the chunk is laid
// out cell by cell, so that each such field is built from what its cells
// carry into a value column, in the workspace's storage (failing the batch
// as building it would when a cell does not fit); the text columns' values
// go by reference as above.
Status encode_typed_chunk(const CellChunk& chunk, const BatchWorkerContext& context, BatchWorkspace& workspace,
                          parquet::EncodedRowGroup& group) {
  const Schema& schema = *context.schema;
  const std::uint64_t column_count = schema.num_fields();
  ChunkColumns& layout = workspace.layout;
  parquet::RowGroupEncoder& encoder = *workspace.encoder;
  layout.lay_out(chunk, column_count, context.first_column);
  if (Status fits = layout.check_text_limit(); !fits) {
    return fail("Failed to create record batch", std::move(fits).error());
  }
  GRIDPACK_TRY(encoder.begin_row_group(layout.row_count(), group));
  for (std::uint64_t k = 0; k < column_count; ++k) {
    if (const Field& field = schema.field(k); field.type != ColumnType::text) {
      const TypedColumnSource source{field, static_cast<std::uint32_t>(context.first_column + k),
                                     context.date1904};
      if (Status built = build_typed_column(layout, chunk, k, source, workspace.values); !built) {
        return fail("Failed to create record batch", std::move(built).error());
      }
      GRIDPACK_TRY(encoder.encode_column(workspace.values, group));
      continue;
    }
    layout.column_refs(k, workspace.refs);
    GRIDPACK_TRY(encoder.encode_column(std::span<const TextRef>(workspace.refs), group));
  }
  return encoder.finish_row_group(group);
}

// Sends the chunk's batch encoded as one row group.
Result<bool> send_encoded(BatchWorkerContext& context, CellChunk chunk) {
  const std::uint64_t sequence = chunk.sequence;
  std::optional<BatchWorkspace> workspace = context.workspaces.take();
  if (!workspace) workspace.emplace();
  if (!workspace->encoder) {
    GRIDPACK_ASSIGN_OR_RETURN(parquet::RowGroupEncoder made,
                              parquet::RowGroupEncoder::create(context.schema, context.settings));
    workspace->encoder.emplace(std::move(made));
  }
  std::optional<parquet::EncodedRowGroup> group = context.row_group_pool.take();
  if (!group) group.emplace();
  const Status encoded = all_text(*context.schema) ? encode_text_chunk(chunk, context, *workspace, *group)
                                                   : encode_typed_chunk(chunk, context, *workspace, *group);
  chunk.clear();
  context.chunk_pool.give_back(std::move(chunk));
  // An encoder that failed refuses every later row group: its workspace
  // is dropped with it.
  if (!encoded) return gridpack::unexpected(encoded.error());
  context.workspaces.give_back(std::move(*workspace));
  return context.batches.send(SequencedBatch(sequence, std::move(*group)));
}

// Sends the chunk's batch as rows.
Result<bool> send_rows(BatchWorkerContext& context, CellChunk chunk) {
  const std::uint64_t sequence = chunk.sequence;
  Result<RecordBatch> batch =
      build_record_batch(context.schema, chunk, context.first_column, context.column_pool, context.date1904);
  chunk.clear();
  context.chunk_pool.give_back(std::move(chunk));
  if (!batch) return gridpack::unexpected(std::move(batch).error());
  return context.batches.send(SequencedBatch(sequence, std::move(*batch)));
}

}  // namespace

Status run_batch_worker(BatchWorkerContext context) {
  for (;;) {
    // Held until this chunk's batch is sent, or the channel found closed.
    const BusySlot busy(context.chunks);
    std::optional<CellChunk> chunk;
    {
      std::lock_guard lock(context.chunks.mutex);
      chunk = context.chunks.receiver.receive();
    }
    if (!chunk) return {};
    GRIDPACK_ASSIGN_OR_RETURN(const bool sent, chunk->whole_row_group
                                                   ? send_encoded(context, std::move(*chunk))
                                                   : send_rows(context, std::move(*chunk)));
    // The writer is gone.
    if (!sent) return {};
  }
}

}  // namespace gridpack
