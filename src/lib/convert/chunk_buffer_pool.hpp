// Chunk storage circulating between the converter, which fills it, and the
// batch workers, which empty it and hand it back: a few chunks' cell lists
// and arenas are reused instead of allocated, and faulted in on the reading
// thread, for every chunk.
//
// The pool also bounds how many chunks exist at once. Once `limit` chunks
// are out, take() waits for one to be handed back, so the reading thread
// cannot run further ahead of the workers than that many chunks, whatever
// the batch size: the chunk channel alone would let sixteen queued chunks
// and one per worker pile up, hundreds of megabytes at large batch sizes.
// Every chunk taken is either being filled, queued, or held by a worker
// that hands it back once its batch is built, so a wait always ends while
// the workers run. When a worker ends before the chunk channel closes (the
// writer is gone, a batch failed, a thread ended abnormally), chunks may no
// longer come back: stop_limiting() then makes take() never wait again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "convert/cell_chunk.hpp"

namespace gridpack {

class ChunkBufferPool {
 public:
  static constexpr std::size_t kUnlimited = SIZE_MAX;

  // REQUIRES: limit >= 1.
  explicit ChunkBufferPool(std::size_t limit = kUnlimited) : limit_(limit) {}

  // A chunk to fill: one handed back, as it was emptied, or one made by
  // make() while fewer than `limit` chunks exist; otherwise waits until
  // one is handed back or the limit is lifted.
  template <typename Make>
  CellChunk take(Make&& make) {
    std::unique_lock lock(mutex_);
    const auto can_take = [&] { return !kept_.empty() || made_ < limit_ || !limiting_; };
    if (!can_take()) {
      ++waiting_;
      handed_back_or_unlimited_.wait(lock, can_take);
      --waiting_;
    }
    if (!kept_.empty()) {
      CellChunk chunk = std::move(kept_.back());
      kept_.pop_back();
      return chunk;
    }
    ++made_;
    lock.unlock();
    return make();
  }

  // Keeps the storage of an emptied chunk for take(). In a conversion every
  // chunk comes from take(), so no more are kept than were out at once.
  void give_back(CellChunk chunk) {
    {
      std::lock_guard lock(mutex_);
      kept_.push_back(std::move(chunk));
    }
    handed_back_or_unlimited_.notify_one();
  }

  // From now on take() makes a chunk rather than wait.
  void stop_limiting() {
    {
      std::lock_guard lock(mutex_);
      limiting_ = false;
    }
    handed_back_or_unlimited_.notify_all();
  }

  // How many chunks take() has made. While the pool limits, none is freed
  // before the conversion ends, so this is also the most that existed at once.
  std::size_t made() const {
    std::lock_guard lock(mutex_);
    return made_;
  }

  // Whether a take() is waiting for a chunk to be handed back: the filling
  // thread has caught up with the workers.
  bool taker_waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_ > 0;
  }

 private:
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable handed_back_or_unlimited_;
  std::vector<CellChunk> kept_;
  std::size_t made_ = 0;
  std::size_t waiting_ = 0;  // take() calls waiting.
  bool limiting_ = true;
};

}  // namespace gridpack
