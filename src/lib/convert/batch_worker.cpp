#include "convert/batch_worker.hpp"

#include <optional>
#include <utility>

#include "convert/batch_builder.hpp"
#include "parquet/row_group_encoder.hpp"

namespace gridpack {

Status run_batch_worker(SharedChunkReceiverPtr chunks, ChannelSender<SequencedBatch> batches,
                        SchemaPtr schema, std::uint64_t column_count,
                        std::uint32_t first_column, ChunkBufferPoolPtr pool,
                        ColumnStoragePoolPtr column_pool,
                        std::shared_ptr<const RowGroupEncoding> encoding) {
  // Made for the first batch it encodes, then kept: its buffers serve every
  // later row group of this worker.
  std::optional<parquet::RowGroupEncoder> encoder;
  for (;;) {
    std::optional<CellChunk> chunk;
    {
      std::lock_guard lock(chunks->mutex);
      chunk = chunks->receiver.receive();
    }
    if (!chunk) return {};
    Result<RecordBatch> batch = build_record_batch(schema, column_count, *chunk, first_column, column_pool.get());
    const std::uint64_t sequence = chunk->sequence;
    const bool whole_row_group = chunk->whole_row_group;
    chunk->clear();
    pool->give_back(std::move(*chunk));
    chunk.reset();
    if (!batch) return gridpack::unexpected(std::move(batch).error());

    if (encoding != nullptr && whole_row_group) {
      if (!encoder) {
        GRIDPACK_ASSIGN_OR_RETURN(parquet::RowGroupEncoder made,
                                  parquet::RowGroupEncoder::create(schema, encoding->settings));
        encoder.emplace(std::move(made));
      }
      std::optional<parquet::EncodedRowGroup> group;
      if (encoding->pool) group = encoding->pool->take();
      if (!group) group.emplace();
      const Status encoded = encoder->encode(*batch, *group);
      if (column_pool) give_back_columns(*column_pool, std::move(*batch));
      if (!encoded) return encoded;
      if (!batches.send(SequencedBatch(sequence, std::move(*group)))) return {};
    } else {
      if (!batches.send(SequencedBatch(sequence, std::move(*batch)))) return {};
    }
  }
}

}  // namespace gridpack
