// A deterministic worksheet part in the shape common writers produce, for
// the XML and sheet-stream benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace gridpack::bench {

// Takes a zero-based column. Letters have no zero digit, so the loop works on a one-based number
// and subtracts one before each division: 0 gives A, 25 gives Z, 26 gives AA.
inline std::string column_letters(std::uint32_t col) {
  std::string out;
  for (++col; col > 0; col = (col - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (col - 1) % 26));
  return out;
}

// `rows` rows of 20 columns: shared strings, floats, integers, dates,
// booleans, an inline string and empty styled cells.
inline std::string generate_sheet_xml(std::uint32_t rows) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  // T is the twentieth column, so this range must change along with the column count in the loop
  // below.
  xml += fmt::format("<dimension ref=\"A1:T{}\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                     "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>",
                     rows);
  // The state restarts from this constant on each call, so equal `rows` give equal text. It must
  // not be zero, as the shifts and XORs would then yield only zeros.
  std::uint64_t state = 88172645463325252ull;
  auto random = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (std::uint32_t r = 1; r <= rows; ++r) {
    xml += fmt::format("<row r=\"{}\" spans=\"1:20\">", r);
    for (std::uint32_t c = 0; c < 20; ++c) {
      const std::string ref = column_letters(c) + std::to_string(r);
      // The ten kinds repeat for columns 10 to 19.
      switch (c % 10) {
        case 0:
        case 1:
          // Column 0 repeats 20 string indexes; columns 1, 10 and 11 draw from 50,000. Resolving
          // them needs a string table of that size.
          xml += fmt::format("<c r=\"{}\" t=\"s\"><v>{}</v></c>", ref, random() % (c == 0 ? 20 : 50000));
          break;
        case 2:
        case 3:
          // Up to three decimals: 1234567 becomes 1234.567.
          xml += fmt::format("<c r=\"{}\"><v>{}</v></c>", ref,
                             static_cast<double>(random() % 10000000) / 1000.0);
          break;
        case 4:
          xml += fmt::format("<c r=\"{}\"><v>{}</v></c>", ref, random() % 1000000);
          break;
        case 5:
          xml += fmt::format("<c r=\"{}\" s=\"1\"><v>{}</v></c>", ref, 40000 + random() % 8000);
          break;
        case 6:
          xml += fmt::format("<c r=\"{}\" t=\"b\"><v>{}</v></c>", ref, random() % 2);
          break;
        case 7:
          xml += fmt::format("<c r=\"{}\" s=\"2\"/>", ref);
          break;
        case 8:
          // The formula holds an escaped ampersand, which gives a parser an entity to decode.
          xml += fmt::format("<c r=\"{}\" t=\"str\"><f>A{}&amp;B{}</f><v>text {}</v></c>", ref, r, r,
                             random() % 100);
          break;
        default:
          // Dividing by seven mostly gives long fractions, such as 0.14285714285714285 for 1.
          xml += fmt::format("<c r=\"{}\" s=\"3\"><v>{}</v></c>", ref,
                             static_cast<double>(random() % 1000) / 7.0);
          break;
      }
    }
    xml += "</row>";
  }
  xml += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
         "footer=\"0.3\"/></worksheet>";
  return xml;
}

}  // namespace gridpack::bench
