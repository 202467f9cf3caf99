// The receiving end of the chunk channel, shared by the batch workers behind
// one mutex. A worker holds the mutex only while it waits for and takes one
// chunk.
//
// A worker takes a chunk only while it holds one of `busy_slots`, and keeps
// the slot until that chunk's batch is sent. With fewer processors than
// workers, this lets as many workers run as there are processors instead of
// all of them sharing the processors: each batch is then done sooner, and
// the chunks not yet started wait in the channel, so fewer chunks, each
// with its worker's working storage, are held at once. Which worker builds
// which batch changes nothing in the output; the writer puts batches in
// sequence order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "core/bounded_channel.hpp"
#include "convert/cell_chunk.hpp"

namespace gridpack {

// A counting semaphore made of a mutex and a condition variable.
// std::counting_semaphore is not used: libstdc++ 12 skips the wake-up when
// it releases a count that was above zero, and a waiter that lost a race
// for the count can then sleep while slots are free, for good where the
// platform's wait does not recheck the count (MinGW-w64: a worker that
// never wakes hangs the join at the end of the conversion).
class BusySlots {
 public:
  explicit BusySlots(std::ptrdiff_t count) : free_(count) {}

  void acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return free_ > 0; });
    --free_;
  }

  bool try_acquire() {
    std::lock_guard lock(mutex_);
    if (free_ == 0) return false;
    --free_;
    return true;
  }

  void release() {
    {
      std::lock_guard lock(mutex_);
      ++free_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::ptrdiff_t free_;
};

struct SharedChunkReceiver {
  // The most workers that may hold chunks at once: the batch workers of a
  // conversion (Pipeline::kWorkerCount), since more could never be busy.
  static constexpr std::ptrdiff_t kMaxBusy = 8;

  // REQUIRES: 1 <= busy_limit <= kMaxBusy.
  explicit SharedChunkReceiver(ChannelReceiver<CellChunk> r, std::ptrdiff_t busy_limit = kMaxBusy)
      : receiver(std::move(r)), busy_slots(busy_limit) {}

  std::mutex mutex;
  ChannelReceiver<CellChunk> receiver;
  BusySlots busy_slots;
};

// Holds one of a receiver's busy slots for as long as it lives.
class BusySlot {
 public:
  explicit BusySlot(SharedChunkReceiver& receiver) : receiver_(receiver) { receiver_.busy_slots.acquire(); }
  ~BusySlot() { receiver_.busy_slots.release(); }
  BusySlot(const BusySlot&) = delete;
  BusySlot& operator=(const BusySlot&) = delete;

 private:
  SharedChunkReceiver& receiver_;
};

}  // namespace gridpack
