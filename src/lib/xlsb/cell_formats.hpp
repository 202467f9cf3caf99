// For each cell format (XF) of a binary workbook, whether its number format
// shows numbers as dates, times or durations.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error.hpp"
#include "workbook/number_format.hpp"
#include "xlsb/record_reader.hpp"

namespace gridpack::xlsb {

class CellFormats {
 public:
  // Reads the custom number formats and the cell formats of a styles part.
  static Result<CellFormats> read(RecordReader& reader);

  // The kind of cell format `index`; `none` for an index past the table.
  DateFormatKind kind(std::uint32_t index) const {
    return index < kinds_.size() ? kinds_[index] : DateFormatKind::none;
  }

 private:
  std::vector<DateFormatKind> kinds_;
};

}  // namespace gridpack::xlsb
