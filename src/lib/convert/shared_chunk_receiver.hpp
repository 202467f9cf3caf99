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

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include "core/bounded_channel.hpp"
#include "convert/cell_chunk.hpp"

namespace gridpack {

struct SharedChunkReceiver {
  // The most workers that may hold chunks at once.
  static constexpr std::ptrdiff_t kMaxBusy = 64;

  // As many slots as the machine has processors, at least one and at most
  // kMaxBusy.
  static std::ptrdiff_t processor_slots() {
    return std::clamp<std::ptrdiff_t>(std::thread::hardware_concurrency(), 1, kMaxBusy);
  }

  // REQUIRES: 1 <= busy_limit <= kMaxBusy.
  explicit SharedChunkReceiver(ChannelReceiver<CellChunk> r, std::ptrdiff_t busy_limit = kMaxBusy)
      : receiver(std::move(r)), busy_slots(busy_limit) {}

  std::mutex mutex;
  ChannelReceiver<CellChunk> receiver;
  std::counting_semaphore<kMaxBusy> busy_slots;
};

using SharedChunkReceiverPtr = std::shared_ptr<SharedChunkReceiver>;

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
