// libFuzzer target for the binary workbook reader. The input is opened as a
// whole workbook and every sheet is streamed to its end; the same bytes are
// also read as a bare worksheet part, so that record-level damage is reached
// without first forming a valid archive. Any outcome but a crash, a hang or
// a sanitizer report is a pass: errors are expected for most inputs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/byte_source.hpp"
#include "xlsb/xlsb_workbook.hpp"

namespace {

// Deflate can turn a small input into a long part; stop well before a small
// input could keep the fuzzer busy for seconds.
constexpr std::uint64_t kMaxCellsPerSheet = 1 << 20;

void stream_to_end(gridpack::xlsb::XlsbSheetStream& stream) {
  gridpack::StreamedCell cell;
  for (std::uint64_t n = 0; n < kMaxCellsPerSheet; ++n) {
    auto more = stream.next(cell);
    if (!more || !*more) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto book = gridpack::xlsb::XlsbWorkbook::open_memory(bytes)) {
    for (const auto& name : book->sheet_names()) {
      if (auto stream = book->open_sheet(name)) stream_to_end(*stream);
    }
  }

  const gridpack::WorkbookTables no_strings_or_styles;
  if (auto stream = gridpack::xlsb::XlsbSheetStream::open(std::make_unique<gridpack::MemoryByteSource>(bytes),
                                                    no_strings_or_styles)) {
    stream_to_end(*stream);
  }
  return 0;
}
