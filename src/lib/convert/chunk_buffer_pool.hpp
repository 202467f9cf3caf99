// Emptied chunk storage handed back by the batch workers for the converter
// to fill again. Without it every chunk of a long conversion would allocate
// its cell list and text arena afresh and fault their pages in on the
// reading thread; with it a handful of buffers circulate.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/cell_chunk.hpp"

namespace gridpack {

class ChunkBufferPool {
 public:
  // Buffers kept beyond this are freed: the channels already bound what is
  // in flight, so the pool only has to cover the chunks being turned round.
  static constexpr std::size_t kMaxKept = 4;

  // Empties `chunk` and keeps its storage, unless the pool is full.
  void give_back(CellChunk chunk) {
    chunk.clear();
    std::lock_guard lock(mutex_);
    if (kept_.size() < kMaxKept) kept_.push_back(std::move(chunk));
  }

  // An emptied chunk with its storage, or nullopt when none is kept.
  std::optional<CellChunk> take() {
    std::lock_guard lock(mutex_);
    if (kept_.empty()) return std::nullopt;
    CellChunk chunk = std::move(kept_.back());
    kept_.pop_back();
    return chunk;
  }

 private:
  std::mutex mutex_;
  std::vector<CellChunk> kept_;
};

using ChunkBufferPoolPtr = std::shared_ptr<ChunkBufferPool>;

}  // namespace gridpack
