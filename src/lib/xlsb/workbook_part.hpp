// The workbook part of an .xlsb package: the declared sheets and the date
// system.
#pragma once

#include "core/error.hpp"
#include "workbook/workbook_package.hpp"
#include "xlsb/record_reader.hpp"

namespace gridpack::xlsb {

// Reads the workbook part's records up to the end of the sheet list: the
// workbook properties' 1904 flag and each sheet entry.
Result<WorkbookPart> read_workbook_part(RecordReader& reader);

}  // namespace gridpack::xlsb
