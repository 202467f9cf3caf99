// Builds small .xlsx packages in memory for the reader's tests, and renders
// streamed cells as comparable lines.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/zip_writer.hpp"
#include "workbook/cell_text.hpp"
#include "xlsx/xlsx_workbook.hpp"

namespace gridpack::test_support {

inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

struct BookSheet {
  std::string name;
  std::string xml;  // The sheet part's content.
  std::string relationship_type = "worksheet";
};

struct Book {
  std::vector<BookSheet> sheets;
  std::optional<std::string> shared_strings;  // The sst part, when present.
  std::optional<std::string> styles;          // The styleSheet part, when present.
  std::string workbook_pr;                    // Inserted as the workbookPr element.
};

// A worksheet part with an optional dimension and the given sheetData rows.
inline std::string sheet_xml(const std::string& rows, const std::string& dimension = "A1") {
  const std::string dim = dimension.empty() ? "" : "<dimension ref=\"" + dimension + "\"/>";
  return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<worksheet xmlns=\"{}\" xmlns:r=\"{}\">{}<sheetData>{}</sheetData></worksheet>",
                     kMainNs, kRelNs, dim, rows);
}

// Cell formats for the value tests: 0 general, 1 a built-in date, 2 a
// custom elapsed-time format, 3 a custom plain number format.
inline const std::string kTestStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"[h]:mm\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.00\"/></numFmts>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
    "</cellXfs></styleSheet>";

inline std::string sst_xml(const std::vector<std::string>& items) {
  std::string out = fmt::format("<sst xmlns=\"{}\" count=\"{}\">", kMainNs, items.size());
  for (const std::string& item : items) out += "<si>" + item + "</si>";
  return out + "</sst>";
}

// Members of the package for `book`; tests may edit them before zipping.
inline std::vector<test_support::ZipMember> book_members(const Book& book) {
  using test_support::ZipMember;
  std::vector<ZipMember> members;
  members.push_back({"[Content_Types].xml",
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
  members.push_back({"_rels/.rels",
                     fmt::format("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"{}/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                 "</Relationships>",
                                 kRelNs)});
  std::string sheets;
  std::string rels;
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    sheets += fmt::format("<sheet name=\"{}\" sheetId=\"{}\" r:id=\"rId{}\"/>", book.sheets[i].name, i + 1, i + 1);
    rels += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/{}\" Target=\"worksheets/sheet{}.xml\"/>", i + 1, kRelNs,
                        book.sheets[i].relationship_type, i + 1);
    members.push_back({fmt::format("xl/worksheets/sheet{}.xml", i + 1), book.sheets[i].xml});
  }
  if (book.shared_strings) {
    rels += fmt::format("<Relationship Id=\"rIdS\" Type=\"{}/sharedStrings\" Target=\"sharedStrings.xml\"/>", kRelNs);
    members.push_back({"xl/sharedStrings.xml", *book.shared_strings});
  }
  if (book.styles) {
    rels += fmt::format("<Relationship Id=\"rIdT\" Type=\"{}/styles\" Target=\"styles.xml\"/>", kRelNs);
    members.push_back({"xl/styles.xml", *book.styles});
  }
  members.push_back({"xl/workbook.xml", fmt::format("<workbook xmlns=\"{}\" xmlns:r=\"{}\">{}<sheets>{}</sheets></workbook>",
                                                    kMainNs, kRelNs, book.workbook_pr, sheets)});
  members.push_back({"xl/_rels/workbook.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                         "</Relationships>"});
  return members;
}

inline std::string build_book(const Book& book) { return test_support::build_zip(book_members(book)); }

inline const char* kind_name(CellKind kind) {
  switch (kind) {
    case CellKind::integer: return "integer";
    case CellKind::floating: return "float";
    case CellKind::text: return "text";
    case CellKind::shared_text: return "shared";
    case CellKind::boolean: return "bool";
    case CellKind::date_time: return "datetime";
    case CellKind::iso_date_time: return "isodate";
    case CellKind::iso_duration: return "isoduration";
    case CellKind::error: return "error";
    case CellKind::empty: return "empty";
  }
  return "?";
}

// "row,col kind text", with " duration" or " 1904" appended to serials.
inline std::string cell_line(const StreamedCell& cell) {
  std::string line = fmt::format("{},{} {} {}", cell.row, cell.col, kind_name(cell.value.kind), cell_to_text(cell.value));
  if (cell.value.kind == CellKind::date_time) {
    if (cell.value.is_duration) line += " duration";
    if (cell.value.date1904) line += " 1904";
  }
  return line;
}

// Every cell of the stream as a line; a read error ends the list with
// "ERROR <chain>".
inline std::vector<std::string> stream_lines(xlsx::XlsxSheetStream& stream) {
  std::vector<std::string> lines;
  StreamedCell cell;
  for (;;) {
    Result<bool> more = stream.next(cell);
    if (!more) {
      lines.push_back("ERROR " + more.error().chain());
      return lines;
    }
    if (!*more) return lines;
    lines.push_back(cell_line(cell));
  }
}

}  // namespace gridpack::test_support
