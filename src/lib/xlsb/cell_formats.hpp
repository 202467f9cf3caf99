// Reads the cell formats of a binary workbook's styles part: for each cell
// format (XF), whether its number format shows numbers as dates, times or
// durations.
#pragma once

#include "core/error.hpp"
#include "workbook/cell_formats.hpp"
#include "xlsb/record_reader.hpp"

namespace gridpack::xlsb {

// Reads the custom number formats and the cell formats of a styles part.
Result<CellFormats> read_cell_formats(RecordReader& reader);

}  // namespace gridpack::xlsb
