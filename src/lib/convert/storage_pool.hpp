// Storage handed back by one thread for another to fill again: per slot, a
// bounded stack of used objects behind one mutex. Without such pools a long
// conversion would allocate its buffers afresh for every chunk and batch
// and fault their pages in again; with them a handful circulate. Every kind
// of storage that travels back in the pipeline (chunks, columns, encoded row
// groups, encoding workspaces) circulates through one of these; the pools
// of chunks, columns and row groups are declared at the end.
//
// A pool may also bound how many objects exist at once (`limit`): objects
// are then made only through take_or_make(), which makes one while fewer
// than `limit` have been made and otherwise waits for one to be handed back.
// A pool that limits must be able to keep every object made (`limit` <=
// MaxKeptPerSlot), or one freed on its way back would never return.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "columnar/record_batch.hpp"
#include "columnar/utf8_column.hpp"
#include "convert/cell_chunk.hpp"
#include "convert/shared_chunk_receiver.hpp"
#include "core/dcheck.hpp"

namespace gridpack {

namespace parquet {
// Only named here: complete where a row group pool is made, so that batch
// building, which needs no Parquet, can include this header.
struct EncodedRowGroup;
}  // namespace parquet

template <typename T, std::size_t MaxKeptPerSlot>
class StoragePool {
 public:
  static constexpr std::size_t kUnlimited = SIZE_MAX;

  // REQUIRES: limit >= 1, and limit <= MaxKeptPerSlot unless kUnlimited.
  explicit StoragePool(std::size_t limit = kUnlimited) : limit_(limit) {
    GRIDPACK_DCHECK(limit >= 1 && (limit == kUnlimited || limit <= MaxKeptPerSlot));
  }

  StoragePool(const StoragePool&) = delete;
  StoragePool& operator=(const StoragePool&) = delete;

  // Keeps `storage` under `slot`, unless that slot already holds
  // MaxKeptPerSlot objects (it is then freed). The channels bound what is in
  // flight, so a pool only has to cover the objects being turned round.
  void give_back(T storage, std::size_t slot = 0) {
    {
      std::lock_guard lock(mutex_);
      if (kept_.size() <= slot) kept_.resize(slot + 1);
      if (kept_[slot].size() < MaxKeptPerSlot) kept_[slot].push_back(std::move(storage));
    }
    handed_back_or_unlimited_.notify_one();
  }

  // A used object kept under `slot`, or nullopt when there is none.
  std::optional<T> take(std::size_t slot = 0) {
    std::lock_guard lock(mutex_);
    if (slot >= kept_.size() || kept_[slot].empty()) return std::nullopt;
    return pop(slot);
  }

  // An object kept under slot 0, or one made by make() while fewer than
  // `limit` have been made; otherwise waits until one is handed back or the
  // limit is lifted.
  template <typename Make>
  T take_or_make(Make&& make) {
    std::unique_lock lock(mutex_);
    handed_back_or_unlimited_.wait(lock, [&] { return has_kept() || made_ < limit_ || !limiting_; });
    if (has_kept()) return pop(0);
    ++made_;
    lock.unlock();
    return make();
  }

  // From now on take_or_make() makes an object rather than wait.
  void stop_limiting() {
    {
      std::lock_guard lock(mutex_);
      limiting_ = false;
    }
    handed_back_or_unlimited_.notify_all();
  }

 private:
  bool has_kept() const { return !kept_.empty() && !kept_[0].empty(); }
  T pop(std::size_t slot) {
    T storage = std::move(kept_[slot].back());
    kept_[slot].pop_back();
    return storage;
  }

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable handed_back_or_unlimited_;
  std::vector<std::vector<T>> kept_;  // By slot.
  std::size_t made_ = 0;
  bool limiting_ = true;
};

// Chunk storage circulating between the converter, which fills it, and the
// batch workers, which empty it and hand it back: a few chunks' cell lists
// and arenas are reused instead of allocated, and faulted in on the reading
// thread, for every chunk.
//
// The pool also bounds how many chunks exist at once. Once `limit` chunks
// are out, take_or_make() waits for one to be handed back, so the reading
// thread cannot run further ahead of the workers than that many chunks,
// whatever the batch size: the chunk channel alone would let sixteen queued
// chunks and one per worker pile up, hundreds of megabytes at large batch
// sizes. Every chunk taken is either being filled, queued, or held by a
// worker that hands it back once its batch is built, so a wait always ends
// while the workers run. When a worker ends before the chunk channel closes
// (the writer is gone, a batch failed, a thread ended abnormally), chunks
// may no longer come back: stop_limiting() then makes take_or_make() never
// wait again. At most one chunk per busy slot and the one being filled.
using ChunkBufferPool = StoragePool<CellChunk, SharedChunkReceiver::kMaxBusy + 1>;

// Columns whose batches the writer has written, kept for the batch workers
// to build new columns in. A conversion's columns are alike from batch to
// batch, so a few buffers per column serve the whole run instead of fresh
// memory being allocated and faulted in for every column of every batch.
// They are kept by column position (the slot), because a sheet's columns
// differ widely in size and a column's storage fits the same column of the
// next batch.
using ColumnStoragePool = StoragePool<Utf8Column, 2>;

// Keeps the columns of a written batch, each under its position.
inline void give_back_columns(ColumnStoragePool& pool, RecordBatch batch) {
  std::vector<Utf8Column> columns = std::move(batch).take_columns();
  for (std::size_t k = 0; k < columns.size(); ++k) pool.give_back(std::move(columns[k]), k);
}

// Encoded row groups the writer has appended, kept for the batch workers to
// encode the next ones in: their byte buffers and index vectors circulate
// instead of being allocated and faulted in for every batch. As many as the
// batch channel holds: that bounds what is in flight.
using EncodedRowGroupPool = StoragePool<parquet::EncodedRowGroup, 16>;

}  // namespace gridpack
