#include "convert/batch_worker.hpp"

#include <optional>
#include <utility>

#include "convert/batch_builder.hpp"

namespace gridpack {

Status run_batch_worker(SharedChunkReceiverPtr chunks, ChannelSender<SequencedBatch> batches,
                        SchemaPtr schema, std::uint64_t column_count,
                        std::uint32_t first_column, ChunkBufferPoolPtr pool,
                        ColumnStoragePoolPtr column_pool) {
  for (;;) {
    std::optional<CellChunk> chunk;
    {
      std::lock_guard lock(chunks->mutex);
      chunk = chunks->receiver.receive();
    }
    if (!chunk) return {};
    Result<RecordBatch> batch = build_record_batch(schema, column_count, *chunk, first_column, column_pool.get());
    const std::uint64_t sequence = chunk->sequence;
    chunk->clear();
    pool->give_back(std::move(*chunk));
    chunk.reset();
    if (!batch) return gridpack::unexpected(std::move(batch).error());
    if (!batches.send(SequencedBatch{sequence, std::move(*batch)})) return {};
  }
}

}  // namespace gridpack
