// A binary workbook (.xlsb): its sheet list and the cell streams of its
// worksheets.
//
// Opening reads the package relationships, the workbook part (sheet list
// and date system), the shared strings and the cell formats; sheets are
// streamed only when asked for. Damaged or hostile input gives an error,
// never a crash, and memory stays bounded by the shared strings and formats.
#pragma once

#include "workbook/workbook_package.hpp"
#include "workbook/workbook_reader.hpp"
#include "xlsb/xlsb_sheet_stream.hpp"

namespace gridpack::xlsb {

// How the .xlsb format reads its workbook, shared strings and styles parts,
// all records.
extern const PartReaders kXlsbPartReaders;

// Opens a binary workbook and streams its worksheets.
using XlsbWorkbook = WorkbookReader<XlsbSheetStream, kXlsbPartReaders>;

}  // namespace gridpack::xlsb
