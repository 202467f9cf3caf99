/*
 * Binds each workbook format to its reader type and runs the shared conversion templates over it,
 * so both formats go through the same steps and differ here only in the reader and the tag passed
 * along.
 */
#include "convert/convert.hpp"

#include <utility>

#include "convert/all_sheets.hpp"
#include "convert/all_sheets_procedure.hpp"
#include "convert/conversion_procedure.hpp"
#include "xlsb/xlsb_workbook.hpp"
#include "xlsx/xlsx_workbook.hpp"

namespace gridpack {

Status convert_xlsx(ConversionConfig config, ProgressSink& sink, ConversionProgress* progress) {
  return run_conversion<xlsx::XlsxWorkbook>(std::move(config), "XLSX", sink, progress);
}

Status convert_xlsb(ConversionConfig config, ProgressSink& sink, ConversionProgress* progress) {
  return run_conversion<xlsb::XlsbWorkbook>(std::move(config), "XLSB", sink, progress);
}

Status convert_workbook(WorkbookFormat format, ConversionConfig config, ProgressSink& sink,
                        ConversionProgress* progress) {
  switch (format) {
    case WorkbookFormat::xlsx: return convert_xlsx(std::move(config), sink, progress);
    case WorkbookFormat::xlsb: return convert_xlsb(std::move(config), sink, progress);
  }
  // Reached only when format holds a value that neither case names, which is then read as XLSX.
  return convert_xlsx(std::move(config), sink, progress);
}

Result<SheetsOutcome> convert_all_sheets(WorkbookFormat format, ConversionConfig config, ProgressSink& sink,
                                         ConversionProgress* progress, const SheetHooks& hooks) {
  switch (format) {
    // Leaves the switch for the call below it, which so serves XLSX and any value neither case
    // names.
    case WorkbookFormat::xlsx: break;
    case WorkbookFormat::xlsb: return run_all_sheets<xlsb::XlsbWorkbook>(config, "XLSB", sink, progress, hooks);
  }
  return run_all_sheets<xlsx::XlsxWorkbook>(config, "XLSX", sink, progress, hooks);
}

}  // namespace gridpack
