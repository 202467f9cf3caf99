// The workbook part of an .xlsx package: the declared sheets and the date
// system.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "workbook/workbook_package.hpp"

namespace gridpack::xlsx {

// Reads the workbook part's XML. Elements are matched by local name, so any
// namespace prefix (or the strict namespace) is read alike.
Result<WorkbookPart> read_workbook_part(std::string_view xml);

}  // namespace gridpack::xlsx
