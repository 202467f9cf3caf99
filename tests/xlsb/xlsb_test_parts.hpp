// Record streams for the parts of a binary workbook, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/zip_writer.hpp"
#include "xlsb/record_types.hpp"
#include "xlsb/record_writer.hpp"

namespace gridpack::test_support {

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

inline constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

struct SheetSpec {
  std::u16string name;
  std::string rel_id;
  std::string rel_type;  // Last segment: "worksheet", "chartsheet", ...
  std::string target;    // As written in the relationships part.
  std::uint32_t state = 0;  // The entry's visibility: 0 visible, 1 hidden, 2 very hidden.
};

// A workbook part declaring `sheets`, with the date system flag.
inline std::string workbook_part(const std::vector<SheetSpec>& sheets, bool date1904) {
  RecordWriter part;
  part.record(131);  // Begin book.
  part.record(record::kWorkbookProperties, Payload().u32(date1904 ? 1 : 0).u32(0).wide(u""));
  part.record(143);  // Begin sheet list.
  std::uint32_t tab = 1;
  for (const auto& s : sheets) {
    Payload entry;
    entry.u32(s.state).u32(tab++);
    if (s.rel_id.empty()) {
      entry.u32(0xFFFFFFFF);
    } else {
      entry.wide(std::u16string(s.rel_id.begin(), s.rel_id.end()));
    }
    part.record(record::kSheetEntry, entry.wide(s.name));
  }
  part.record(record::kEndSheetList).record(132);
  return part.bytes();
}

// A relationship element, and a relationships part holding `body`.
inline std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

inline std::string relationships(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         body + "</Relationships>";
}

// The members of a complete package: the sheets of `sheets`, the parts
// `parts` (name, content), shared strings "alpha", "beta" and cell format 1
// a date. Tests may edit them before zipping.
inline std::vector<test_support::ZipMember> package_members(const std::vector<SheetSpec>& sheets,
                                                            std::vector<test_support::ZipMember> parts,
                                                            bool date1904 = false) {
  std::string rels;
  for (const auto& s : sheets) {
    if (!s.rel_id.empty()) rels += relationship(s.rel_id, kRelBase + s.rel_type, s.target);
  }
  rels += relationship("rIdS", std::string(kRelBase) + "sharedStrings", "sharedStrings.bin");
  rels += relationship("rIdT", std::string(kRelBase) + "styles", "/xl/styles.bin");
  parts.push_back({"[Content_Types].xml", "<Types/>"});
  parts.push_back({"_rels/.rels", relationships(relationship("rId1", std::string(kRelBase) + "officeDocument",
                                                             "xl/workbook.bin"))});
  parts.push_back({"xl/workbook.bin", workbook_part(sheets, date1904)});
  parts.push_back({"xl/_rels/workbook.bin.rels", relationships(rels)});
  parts.push_back({"xl/sharedStrings.bin", test_support::shared_strings({u"alpha", u"beta"})});
  parts.push_back({"xl/styles.bin", test_support::styles({}, {0, 14})});
  return parts;
}

}  // namespace gridpack::test_support
