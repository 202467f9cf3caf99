// Linked into gridpack_small_text_columns, a test build of the executable,
// in place of the library's definition: a text column of one batch may hold
// 64 KiB, so the refusal of a column too large for 32-bit offsets shows
// through the real program with 100 KiB of text instead of 2 GiB.
#include "convert/text_column_limit.hpp"

namespace gridpack {

std::size_t text_column_limit() { return 64 * 1024; }

}  // namespace gridpack
