// The declared used range of a sheet, 0-based and inclusive on both ends.
#pragma once

#include <cstdint>

namespace gridpack {

struct SheetExtent {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;

  friend bool operator==(const SheetExtent&, const SheetExtent&) = default;
};

}  // namespace gridpack
