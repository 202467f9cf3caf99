// Columns whose batches the writer has written, kept for the batch workers
// to build new columns in. A conversion's columns are alike from batch to
// batch, so a few buffers per column serve the whole run instead of fresh
// memory being allocated and faulted in for every column of every batch.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "columnar/record_batch.hpp"
#include "columnar/utf8_column.hpp"

namespace gridpack {

class ColumnStoragePool {
 public:
  // Columns kept per output column: enough to turn batches round between
  // the writer and the workers. They are kept by position, because a
  // sheet's columns differ widely in size and a column's storage fits the
  // same column of the next batch.
  static constexpr std::size_t kMaxKeptPerColumn = 2;

  // Keeps the columns of a written batch, as far as there is room.
  void give_back(RecordBatch batch) {
    std::vector<Utf8Column> columns = std::move(batch).take_columns();
    std::lock_guard lock(mutex_);
    if (kept_.size() < columns.size()) kept_.resize(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (kept_[k].size() < kMaxKeptPerColumn) kept_[k].push_back(std::move(columns[k]));
    }
  }

  // A used column of position `k` whose storage may be built in, or
  // nullopt.
  std::optional<Utf8Column> take(std::size_t k) {
    std::lock_guard lock(mutex_);
    if (k >= kept_.size() || kept_[k].empty()) return std::nullopt;
    Utf8Column column = std::move(kept_[k].back());
    kept_[k].pop_back();
    return column;
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<Utf8Column>> kept_;  // By output column.
};

using ColumnStoragePoolPtr = std::shared_ptr<ColumnStoragePool>;

}  // namespace gridpack
