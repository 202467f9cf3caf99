// The body of one batch worker thread.
#pragma once

#include <cstdint>

#include "columnar/schema.hpp"
#include "convert/chunk_buffer_pool.hpp"
#include "convert/column_storage_pool.hpp"
#include "convert/sequenced_batch.hpp"
#include "convert/shared_chunk_receiver.hpp"
#include "core/bounded_channel.hpp"
#include "core/error.hpp"

namespace gridpack {

// Takes chunks from the shared receiver until it is closed and drained,
// builds a batch from each and sends it on, tagged with the chunk's
// sequence number. Ends with success when the chunk channel is closed or the
// batch channel has no receiver left, and with the error of a batch that
// failed to build. The receiver's mutex is held only to wait for and take
// one chunk. Each chunk's storage goes back to `pool` once its batch is
// built; columns are built in storage from `column_pool` when given.
Status run_batch_worker(SharedChunkReceiverPtr chunks, ChannelSender<SequencedBatch> batches,
                        SchemaPtr schema, std::uint64_t column_count,
                        std::uint32_t first_column, ChunkBufferPoolPtr pool,
                        ColumnStoragePoolPtr column_pool = nullptr);

}  // namespace gridpack
