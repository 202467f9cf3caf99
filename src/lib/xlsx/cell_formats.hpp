// Reads the cell formats of an .xlsx workbook's styles part: for each cell
// format (the index a cell's s attribute names), whether its number format
// shows numbers as dates, times or durations.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "workbook/cell_formats.hpp"

namespace gridpack::xlsx {

// Reads a styles part: cellXfs entries and the custom numFmts they use.
Result<CellFormats> read_cell_formats(std::string_view xml);

}  // namespace gridpack::xlsx
