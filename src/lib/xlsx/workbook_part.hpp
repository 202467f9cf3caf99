// The workbook part of an .xlsx package: the declared sheets and the date
// system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace gridpack {

struct SheetEntry {
  std::string name;
  std::string relationship_id;  // The sheet's r:id.
};

struct WorkbookPart {
  std::vector<SheetEntry> sheets;  // In declaration order.
  bool date1904 = false;
};

// Parses the workbook part's XML. Elements are matched by local name, so any
// namespace prefix (or the strict namespace) is read alike.
Result<WorkbookPart> parse_workbook_part(std::string_view xml);

}  // namespace gridpack
