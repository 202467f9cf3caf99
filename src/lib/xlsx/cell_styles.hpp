// Reads the part of an .xlsx workbook's styles that reading needs: for each
// cell format (the index a cell's s attribute names), whether its number
// format shows a date, a time or a duration.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "workbook/cell_formats.hpp"

namespace gridpack {

// Parses a styles part: cellXfs entries and the custom numFmts they use.
Result<CellFormats> parse_cell_styles(std::string_view xml);

}  // namespace gridpack
