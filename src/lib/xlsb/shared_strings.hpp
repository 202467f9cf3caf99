// Reads the shared strings part of a binary workbook into the shared-string
// table.
#pragma once

#include <cstdint>

#include "core/error.hpp"
#include "workbook/shared_string_table.hpp"
#include "xlsb/record_reader.hpp"

namespace gridpack::xlsb {

// Reads every entry of a shared-strings part, as plain text: formatting runs
// and phonetic text are dropped; a damaged entry is an error. `part_size`,
// the part's declared size when known, sizes the text arena once.
Result<SharedStringTable> read_shared_strings(RecordReader& reader, std::uint64_t part_size = 0);

}  // namespace gridpack::xlsb
