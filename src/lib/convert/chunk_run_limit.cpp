// Nothing else may live in this file: a test build replaces it whole at
// link time (see the header).
#include "convert/chunk_run_limit.hpp"

#include "convert/cell_chunk.hpp"

namespace gridpack {

std::uint64_t chunk_run_limit() { return CellChunk::kMaxRunBytes; }

}  // namespace gridpack
