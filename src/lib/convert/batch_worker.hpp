// The body of one batch worker thread.
#pragma once

#include <cstdint>
#include <memory>

#include "columnar/schema.hpp"
#include "convert/batch_workspace.hpp"
#include "convert/chunk_buffer_pool.hpp"
#include "convert/column_storage_pool.hpp"
#include "convert/encoded_row_group_pool.hpp"
#include "convert/sequenced_batch.hpp"
#include "convert/shared_chunk_receiver.hpp"
#include "core/bounded_channel.hpp"
#include "core/error.hpp"
#include "parquet/writer_settings.hpp"

namespace gridpack {

// What the workers need to encode their batches as row groups of the
// output file.
struct RowGroupEncoding {
  parquet::WriterSettings settings;  // The output file's settings.
  EncodedRowGroupPoolPtr pool;       // Row groups the writer has appended; may be null.
  // Workspaces shared by the workers; when null, each worker keeps its own.
  BatchWorkspacePoolPtr workspaces;
};

// Takes chunks from the shared receiver until it is closed and drained,
// builds a batch from each and sends it on, tagged with the chunk's
// sequence number. Ends with success when the chunk channel is closed or the
// batch channel has no receiver left, and with the error of a batch that
// failed to build or to encode. The receiver's mutex is held only to wait
// for and take one chunk; one of its busy slots is held from before taking
// a chunk until that chunk's batch is sent. Each chunk's storage goes back to `pool` once its
// batch is built; columns are built in storage from `column_pool` when
// given.
// With `encoding`, the batch of a chunk that is a whole row group
// (CellChunk::whole_row_group) is sent encoded, by the encoder of a
// workspace taken from encoding->workspaces (else the worker's own), into
// a row group taken from encoding->pool when it has one. It is encoded
// column by column straight from the chunk, a shared string named by its
// table index, so that its texts are not copied into columns (the chunk's
// storage goes back once its row group is encoded). Other batches are sent
// as rows, for the writer to cut into row groups.
Status run_batch_worker(SharedChunkReceiverPtr chunks, ChannelSender<SequencedBatch> batches,
                        SchemaPtr schema, std::uint64_t column_count,
                        std::uint32_t first_column, ChunkBufferPoolPtr pool,
                        ColumnStoragePoolPtr column_pool = nullptr,
                        std::shared_ptr<const RowGroupEncoding> encoding = nullptr);

}  // namespace gridpack
