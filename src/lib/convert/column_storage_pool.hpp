// Columns whose batches the writer has written, kept for the batch workers
// to build new columns in. A conversion's columns are alike from batch to
// batch, so a few buffers per column serve the whole run instead of fresh
// memory being allocated and faulted in for every column of every batch.
// They are kept by column position, because a sheet's columns differ widely
// in size and a column's storage fits the same column of the next batch.
#pragma once

#include <vector>

#include "columnar/record_batch.hpp"
#include "columnar/utf8_column.hpp"
#include "convert/storage_pool.hpp"

namespace gridpack {

using ColumnStoragePool = StoragePool<Utf8Column, 2>;  // Slot: output column position.

// Keeps the columns of a written batch, each under its position.
inline void give_back_columns(ColumnStoragePool& pool, RecordBatch batch) {
  std::vector<Utf8Column> columns = std::move(batch).take_columns();
  for (std::size_t k = 0; k < columns.size(); ++k) pool.give_back(std::move(columns[k]), k);
}

}  // namespace gridpack
