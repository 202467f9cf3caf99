// The body of one batch worker thread.
#pragma once

#include <cstdint>

#include "columnar/schema.hpp"
#include "convert/batch_workspace.hpp"
#include "convert/sequenced_batch.hpp"
#include "convert/shared_chunk_receiver.hpp"
#include "convert/storage_pool.hpp"
#include "core/bounded_channel.hpp"
#include "core/error.hpp"
#include "parquet/writer_settings.hpp"

namespace gridpack {

// What one batch worker works with: the receiving end it shares with the
// other workers, its own end of the batch channel, the batches' schema (a
// column per field) and first sheet column, the output file's settings,
// and the pools it takes storage from and hands chunks back to. Everything
// but `batches` belongs to the pipeline and outlives the worker.
struct BatchWorkerContext {
  SharedChunkReceiver& chunks;
  ChannelSender<SequencedBatch> batches;
  SchemaPtr schema;
  std::uint32_t first_column = 0;
  const parquet::WriterSettings& settings;  // The output file's.
  ChunkBufferPool& chunk_pool;              // Where emptied chunks go back.
  ColumnStoragePool& column_pool;           // Storage for batches sent as rows.
  EncodedRowGroupPool& row_group_pool;      // Storage for batches sent encoded.
  BatchWorkspacePool& workspaces;           // Shared by the workers, one per busy slot.
  bool date1904 = false;                    // The workbook's date system, for date and time fields.
};

// Takes chunks from the shared receiver until it is closed and drained,
// builds a batch from each and sends it on, tagged with the chunk's
// sequence number. Ends with success when the chunk channel is closed or the
// batch channel has no receiver left, and with the error of a batch that
// failed to build or to encode. The receiver's mutex is held only to wait
// for and take one chunk; one of its busy slots is held from before taking
// a chunk until that chunk's batch is sent. Each chunk's storage goes back
// to the chunk pool once its batch is built.
// The batch of a chunk that is a whole row group (CellChunk::whole_row_group)
// is sent encoded, by the encoder of a workspace taken from the shared
// workspaces, into a row group from the row group pool. It is encoded
// column by column straight from the chunk, a shared string named by its
// table index, so that its texts are not copied into columns (the chunk's
// storage goes back once its row group is encoded). Other batches are sent
// as rows, built in storage from the column pool, for the writer to cut
// into row groups. Either way a field that is not text gets a value column
// (convert/typed_column_builder.hpp), its serials read in the date system
// of `date1904`; a cell that does not fit its field's type fails the batch.
Status run_batch_worker(BatchWorkerContext context);

}  // namespace gridpack
