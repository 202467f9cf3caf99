// Record streams for the parts of a binary workbook, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xlsb/record_types.hpp"
#include "xlsb/record_writer.hpp"

namespace gridpack::testing {

namespace record = xlsb::record;

inline Payload dimension(std::uint32_t first_row, std::uint32_t last_row, std::uint32_t first_col,
                         std::uint32_t last_col) {
  return Payload().u32(first_row).u32(last_row).u32(first_col).u32(last_col);
}

inline Payload row_header(std::uint32_t row) {
  // Row number, then style, height and flags that the reader ignores.
  return Payload().u32(row).u32(0).u16(300).u16(0).u8(0);
}

// A worksheet part: begin sheet, dimension, sheet data holding `cells`, end.
inline std::string worksheet(const RecordWriter& cells, const Payload& dim = dimension(0, 9, 0, 4)) {
  RecordWriter part;
  part.record(record::kBeginSheet)
      .record(record::kSheetDimension, dim)
      .record(record::kBeginSheetData)
      .raw(cells.bytes())
      .record(record::kEndSheetData)
      .record(130);  // End of sheet.
  return part.bytes();
}

// A shared-strings part holding `strings` as plain rich strings.
inline std::string shared_strings(const std::vector<std::u16string>& strings) {
  RecordWriter part;
  part.record(record::kBeginSharedStrings,
              Payload().u32(static_cast<std::uint32_t>(strings.size())).u32(static_cast<std::uint32_t>(strings.size())));
  for (const auto& s : strings) part.record(record::kSharedStringItem, Payload().u8(0).wide(s));
  part.record(160);  // End of shared strings.
  return part.bytes();
}

struct CustomFormat {
  std::uint16_t id;
  std::u16string code;
};

// A styles part with custom number formats and cell formats using the
// format ids `cell_format_ids`, preceded by one cell style format (which
// cells never use) with a date format.
inline std::string styles(const std::vector<CustomFormat>& formats,
                          const std::vector<std::uint16_t>& cell_format_ids) {
  auto xf = [](std::uint16_t format_id) {
    return Payload().u16(0).u16(format_id).u16(0).u16(0).u16(0).u8(0).u8(0).u32(0).u16(0).u16(0);
  };
  RecordWriter part;
  part.record(278);  // Begin style sheet.
  part.record(615, Payload().u32(static_cast<std::uint32_t>(formats.size())));
  for (const auto& f : formats) part.record(record::kNumberFormat, Payload().u16(f.id).wide(f.code));
  part.record(616);
  part.record(626, Payload().u32(1)).record(record::kCellFormat, xf(14)).record(627);
  part.record(record::kBeginCellFormats, Payload().u32(static_cast<std::uint32_t>(cell_format_ids.size())));
  for (const std::uint16_t id : cell_format_ids) part.record(record::kCellFormat, xf(id));
  part.record(record::kEndCellFormats);
  part.record(279);  // End of style sheet.
  return part.bytes();
}

}  // namespace gridpack::testing
