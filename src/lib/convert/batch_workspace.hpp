// What a batch worker needs to encode a chunk as a row group: the encoder
// (its dictionary, page buffers and ZSTD context) and the chunk's layout by
// column, which holds the columns' values. All of it is kept from batch to
// batch so that encoding allocates nothing once warm. Workspaces are pooled among the
// workers and taken together with a busy slot, so that as many exist as
// workers run at once, not one per worker.
#pragma once

#include <optional>
#include <vector>

#include "columnar/text_ref.hpp"
#include "columnar/value_column.hpp"
#include "convert/chunk_columns.hpp"
#include "convert/shared_chunk_receiver.hpp"
#include "convert/storage_pool.hpp"
#include "parquet/row_group_encoder.hpp"

namespace gridpack {

struct BatchWorkspace {
  std::optional<parquet::RowGroupEncoder> encoder;  // Made for the first batch encoded in it.
  ChunkColumns layout;
  ValueColumn values;  // The storage each column of a field that is not text is built in.
  std::vector<TextRef> refs;  // A text column's values beside such fields.
};

using BatchWorkspacePool = StoragePool<BatchWorkspace, SharedChunkReceiver::kMaxBusy>;

}  // namespace gridpack
