// Emptied chunk storage handed back by the batch workers for the converter
// to fill again: a few chunks' cell lists and text arenas circulate instead
// of being allocated, and faulted in on the reading thread, for every chunk.
#pragma once

#include <memory>

#include "convert/storage_pool.hpp"
#include "convert/cell_chunk.hpp"

namespace gridpack {

using ChunkBufferPool = StoragePool<CellChunk, 4>;
using ChunkBufferPoolPtr = std::shared_ptr<ChunkBufferPool>;

}  // namespace gridpack
