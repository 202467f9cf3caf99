#include "convert/convert.hpp"

#include <utility>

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
  return convert_xlsx(std::move(config), sink, progress);
}

}  // namespace gridpack
