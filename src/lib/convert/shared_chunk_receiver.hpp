// The receiving end of the chunk channel, shared by the batch workers behind
// one mutex. A worker holds the mutex only while it waits for and takes one
// chunk.
#pragma once

#include <memory>
#include <mutex>

#include "core/bounded_channel.hpp"
#include "convert/cell_chunk.hpp"

namespace gridpack {

struct SharedChunkReceiver {
  explicit SharedChunkReceiver(ChannelReceiver<CellChunk> r) : receiver(std::move(r)) {}

  std::mutex mutex;
  ChannelReceiver<CellChunk> receiver;
};

using SharedChunkReceiverPtr = std::shared_ptr<SharedChunkReceiver>;

}  // namespace gridpack
