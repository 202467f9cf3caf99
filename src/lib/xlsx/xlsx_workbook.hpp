// An Office Open XML workbook (.xlsx): its sheet list and the cell streams
// of its worksheets.
//
// Opening reads the package relationships, the workbook part (sheet list
// and date system), the shared strings and the cell formats, all XML;
// sheets are streamed only when asked for.
#pragma once

#include "workbook/workbook_package.hpp"
#include "workbook/workbook_reader.hpp"
#include "xlsx/xlsx_sheet_stream.hpp"

namespace gridpack::xlsx {

// How the .xlsx format reads its workbook, shared strings and styles parts,
// all XML.
extern const PartReaders kXlsxPartReaders;

// Opens an Office Open XML workbook and streams its worksheets.
using XlsxWorkbook = WorkbookReader<XlsxSheetStream, kXlsxPartReaders>;

}  // namespace gridpack::xlsx
