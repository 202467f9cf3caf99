// Cells and columns named as a spreadsheet names them, for messages.
#pragma once

#include <cstdint>
#include <string>

namespace gridpack {

// The letters of 0-based sheet column `col`: "A" for 0, "Z" for 25, "AA"
// for 26 (bijective base 26).
std::string column_letters(std::uint32_t col);

// The A1 name of the cell at 0-based `row` and `col`: "C17" for row 16,
// column 2.
std::string cell_name(std::uint32_t row, std::uint32_t col);

}  // namespace gridpack
