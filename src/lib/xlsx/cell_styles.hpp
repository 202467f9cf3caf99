// The part of a workbook's styles that reading needs: for each cell format
// (the index a cell's s attribute names), whether its number format shows
// a date, a time or a duration.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "workbook/number_format.hpp"

namespace gridpack {

class CellStyles {
 public:
  // Parses a styles part: cellXfs entries and the custom numFmts they use.
  static Result<CellStyles> parse(std::string_view xml);

  // The date kind of cell format `index`; `none` past the table.
  DateFormatKind date_kind(std::uint64_t index) const {
    return index < kinds_.size() ? kinds_[index] : DateFormatKind::none;
  }

  std::size_t size() const { return kinds_.size(); }

 private:
  std::vector<DateFormatKind> kinds_;
};

}  // namespace gridpack
