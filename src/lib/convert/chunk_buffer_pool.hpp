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
// wait again.
#pragma once

#include "convert/cell_chunk.hpp"
#include "convert/shared_chunk_receiver.hpp"
#include "convert/storage_pool.hpp"

namespace gridpack {

// At most one chunk per busy slot and the one being filled.
using ChunkBufferPool = StoragePool<CellChunk, SharedChunkReceiver::kMaxBusy + 1>;

}  // namespace gridpack
