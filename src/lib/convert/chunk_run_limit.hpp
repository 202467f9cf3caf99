// The most bytes one row run of a chunk may carry.
#pragma once

#include <cstdint>

namespace gridpack {

// CellChunk::kMaxRunBytes, the most a cell entry's 31-bit end addresses.
//
// Defined alone in its own source file so that a test can link its own,
// much smaller definition (the linker then leaves the library's out) and
// split rows into several runs without gigabytes of text. The shipped
// program always has the default.
std::uint64_t chunk_run_limit();

}  // namespace gridpack
