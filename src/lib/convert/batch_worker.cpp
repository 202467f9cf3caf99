#include "convert/batch_worker.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "columnar/text_ref.hpp"
#include "convert/batch_builder.hpp"
#include "convert/chunk_columns.hpp"
#include "parquet/row_group_encoder.hpp"

namespace gridpack {
namespace {

// Encodes the chunk's batch as one row group into `group`, column by
// column, laid out in `layout`: each column's values go by reference into
// `values`,
// which then serves the next column, so no text is copied and no column
// of the batch outlives its encoding. Fails as building the batch would
// when a column's texts are too large.
Status encode_chunk(const CellChunk& chunk, std::uint64_t column_count, std::uint32_t first_column,
                    parquet::RowGroupEncoder& encoder, ChunkColumns& layout,
                    std::vector<TextRef>& values, parquet::EncodedRowGroup& group) {
  layout.lay_out(chunk, column_count, first_column);
  if (Status fits = layout.check_text_limit(); !fits) {
    return fail("Failed to create record batch", std::move(fits).error());
  }
  GRIDPACK_TRY(encoder.begin_row_group(layout.row_count(), group));
  for (std::uint64_t k = 0; k < column_count; ++k) {
    layout.column_refs(k, values);
    GRIDPACK_TRY(encoder.encode_column(values, group));
  }
  return encoder.finish_row_group(group);
}

}  // namespace

Status run_batch_worker(SharedChunkReceiverPtr chunks, ChannelSender<SequencedBatch> batches,
                        SchemaPtr schema, std::uint64_t column_count,
                        std::uint32_t first_column, ChunkBufferPoolPtr pool,
                        ColumnStoragePoolPtr column_pool,
                        std::shared_ptr<const RowGroupEncoding> encoding) {
  // Without workspaces shared by the workers, a pool of this worker's own
  // keeps its one workspace from batch to batch.
  BatchWorkspacePoolPtr workspaces;
  if (encoding != nullptr) {
    workspaces = encoding->workspaces ? encoding->workspaces : std::make_shared<BatchWorkspacePool>();
  }
  for (;;) {
    // Held until this chunk's batch is sent, or the channel found closed.
    const BusySlot busy(*chunks);
    std::optional<CellChunk> chunk;
    {
      std::lock_guard lock(chunks->mutex);
      chunk = chunks->receiver.receive();
    }
    if (!chunk) return {};
    const std::uint64_t sequence = chunk->sequence;
    // A column count the schema does not match is refused as the batch is built.
    if (encoding != nullptr && chunk->whole_row_group && column_count == schema->num_fields()) {
      std::optional<BatchWorkspace> workspace = workspaces->take();
      if (!workspace) workspace.emplace();
      if (!workspace->encoder) {
        GRIDPACK_ASSIGN_OR_RETURN(parquet::RowGroupEncoder made,
                                  parquet::RowGroupEncoder::create(schema, encoding->settings));
        workspace->encoder.emplace(std::move(made));
      }
      std::optional<parquet::EncodedRowGroup> group;
      if (encoding->pool) group = encoding->pool->take();
      if (!group) group.emplace();
      const Status encoded = encode_chunk(*chunk, column_count, first_column, *workspace->encoder,
                                          workspace->layout, workspace->column_values, *group);
      chunk->clear();
      pool->give_back(std::move(*chunk));
      chunk.reset();
      // An encoder that failed refuses every later row group: its workspace
      // is dropped with it.
      if (!encoded) return encoded;
      workspaces->give_back(std::move(*workspace));
      if (!batches.send(SequencedBatch(sequence, std::move(*group)))) return {};
      continue;
    }

    Result<RecordBatch> batch = build_record_batch(schema, column_count, *chunk, first_column, column_pool.get());
    chunk->clear();
    pool->give_back(std::move(*chunk));
    chunk.reset();
    if (!batch) return gridpack::unexpected(std::move(batch).error());
    if (!batches.send(SequencedBatch(sequence, std::move(*batch)))) return {};
  }
}

}  // namespace gridpack
