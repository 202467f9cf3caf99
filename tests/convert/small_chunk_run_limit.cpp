// Linked into the chunk row run tests in place of the library's definition:
// a run carries at most 10 bytes, so rows split into several runs with a
// few short texts instead of 2 GiB.
#include "convert/chunk_run_limit.hpp"

namespace gridpack {

std::uint64_t chunk_run_limit() { return 10; }

}  // namespace gridpack
