// Encoded row groups the writer has appended, kept for the batch workers to
// encode the next ones in: their byte buffers and index vectors circulate
// instead of being allocated and faulted in for every batch.
#pragma once

#include "convert/storage_pool.hpp"
#include "parquet/row_group_encoder.hpp"

namespace gridpack {

// As many as the batch channel holds: that bounds what is in flight.
using EncodedRowGroupPool = StoragePool<parquet::EncodedRowGroup, 16>;

}  // namespace gridpack
