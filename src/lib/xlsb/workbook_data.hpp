// What a binary workbook's sheet streams share: the shared-string table,
// the date kind of each cell format, and the date system.
#pragma once

#include "xlsb/cell_formats.hpp"
#include "xlsb/shared_strings.hpp"

namespace gridpack::xlsb {

struct WorkbookData {
  SharedStrings strings;
  CellFormats formats;
  bool date1904 = false;
};

}  // namespace gridpack::xlsb
