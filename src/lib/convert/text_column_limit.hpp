// The most text one output column of one record batch may hold.
#pragma once

#include <cstddef>

namespace gridpack {

// Utf8ColumnBuilder::kMaxDataBytes, the most that 32-bit offsets address.
//
// Defined alone in its own source file so that a test build of the
// executable can link its own, much smaller definition (the linker then
// leaves the library's out) and show a batch refused for its column size
// without gigabytes of text. The shipped program always has the default.
std::size_t text_column_limit();

}  // namespace gridpack
