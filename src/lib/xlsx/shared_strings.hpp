// Reads the shared strings part of an .xlsx workbook into the shared-string
// table.
#pragma once

#include <memory>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "workbook/shared_string_table.hpp"

namespace gridpack::xlsx {

// Reads a sharedStrings part: each entry is the text of its runs in order,
// phonetic runs left out, _xHHHH_ escapes decoded.
Result<SharedStringTable> read_shared_strings(std::unique_ptr<ByteSource> part);

}  // namespace gridpack::xlsx
