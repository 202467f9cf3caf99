// libFuzzer target for the .xlsx reader: opens the input as a workbook and
// streams every sheet to its end or to an error. Any outcome but a crash, a
// hang or a sanitizer report is a pass. Seed it with the .xlsx workbooks of
// ../shared/corpus.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/cell_text.hpp"
#include "xlsx/xlsx_workbook.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto workbook = gridpack::xlsx::XlsxWorkbook::open_memory(bytes);
  if (!workbook) return 0;
  for (const std::string& name : workbook->sheet_names()) {
    auto stream = workbook->open_sheet(name);
    if (!stream) continue;
    gridpack::StreamedCell cell;
    for (std::size_t cells = 0; cells < 1'000'000; ++cells) {
      auto more = stream->next(cell);
      if (!more || !*more) break;
      const std::string text = gridpack::cell_to_text(cell.value);
      (void)text;
    }
  }
  return 0;
}
