// A1-style cell references of a worksheet part ("B7"), as written in cell
// positions and in the sheet's declared dimension.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/sheet_extent.hpp"

namespace gridpack {

struct CellPosition {
  std::uint32_t row = 0;  // 0-based.
  std::uint32_t col = 0;  // 0-based: A is 0.
};

// Upper-case column letters then a row number from 1, nothing else (no '$',
// no lower case, no row 0). The 1-based row and column numbers must fit in
// 32 bits. nullopt when the text is not of that form.
std::optional<CellPosition> parse_cell_reference(std::string_view text);

// A row element's 1-based number ("7" gives 6), under the same rules.
std::optional<std::uint32_t> parse_row_number(std::string_view text);

// "A1:C10" or a single reference "B2". nullopt for more than two parts,
// a part that is not a reference, or a last row or column before the first.
std::optional<SheetExtent> parse_dimension(std::string_view text);

}  // namespace gridpack
