// Forms of workbooks that real writers produce, through the real
// executable: cell references in lower case; the 1904 date system, which
// the output must state so that its serials can be read as dates; and
// forms other readers take as this one now does (formula results that are
// errors in binary workbooks, empty shared-string indexes, dimensions that
// cannot be read, inline strings kept in v).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "convert/parquet_dump.hpp"
#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/requirements.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "xlsb/xlsb_test_parts.hpp"
#include "xlsx/xlsx_book.hpp"

namespace gridpack {
namespace {

namespace fs = std::filesystem;
using test_support::Book;
using test_support::build_book;
using test_support::ChildOutcome;
using test_support::dump_footer_entries;
using test_support::dump_parquet;
using test_support::run_child;
using test_support::sheet_xml;
using test_support::TempDir;
using test_support::with_paths;

ChildOutcome convert(const std::string& in, const std::string& out) {
  return run_child({GRIDPACK_EXECUTABLE, "-i", in, "-o", out}, 120);
}

// Converts the workbook `bytes`, saved under `file_name` in `dir`, and
// checks the "Sheet dimensions" line's numbers and the table read back.
void expect_conversion(const TempDir& dir, const std::string& name, const std::string& file_name,
                       const std::string& bytes, const std::string& dimensions, const std::string& table) {
  const std::string in = dir.write_file(file_name, bytes);
  const std::string out = dir.path("out.parquet");
  const ChildOutcome outcome = convert(in, out);
  ASSERT_EQ(outcome.status, 0) << name << "\n" << outcome.stderr_text;
  EXPECT_NE(outcome.stdout_text.find("Sheet dimensions: " + dimensions + "\n"), std::string::npos)
      << name << "\n" << outcome.stdout_text;
  EXPECT_EQ(dump_parquet(out), table) << name;
  fs::remove(out);
}

std::string inline_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

struct ReferenceCase {
  const char* name;
  std::string sheet;       // The worksheet part.
  const char* dimensions;  // The "Sheet dimensions" line's numbers.
  const char* table;       // The output, read back.
};

// Column letters in lower case, or mixed, in the cells' r and in the
// dimension, on the scanner's fast path (plain cells) and on the general
// path (inline strings), and in a sheet without a dimension, which is
// measured from its cells first.
TEST(WorkbookForms, ReferencesInLowerCaseConvertLikeUpperCase) {
  const ReferenceCase cases[] = {
      {"lower-case dimension and cells",
       sheet_xml("<row r=\"1\">" + inline_cell("a1", "x") + inline_cell("b1", "y") + "</row>"
                 "<row r=\"2\"><c r=\"a2\"><v>1</v></c><c r=\"b2\" t=\"str\"><v>t</v></c></row>"
                 "<row r=\"3\"><c r=\"B3\"><v>3</v></c></row>",
                 "a1:b3"),
       "rows 0-2, cols 0-1", R"({"columns":["x","y"],"rows":[["1","t"],[null,"3"]]})"},
      {"mixed case, past column Z",
       sheet_xml("<row r=\"1\">" + inline_cell("Z1", "z") + inline_cell("aA1", "aa") + "</row>"
                 "<row r=\"2\"><c r=\"z2\"><v>1</v></c><c r=\"Aa2\"><v>2</v></c></row>",
                 "z1:AA2"),
       "rows 0-1, cols 25-26", R"({"columns":["z","aa"],"rows":[["1","2"]]})"},
      {"no dimension: measured from lower-case cells",
       sheet_xml("<row r=\"5\">" + inline_cell("c5", "p") + inline_cell("d5", "q") + "</row>"
                 "<row r=\"6\"><c r=\"d6\"><v>4</v></c></row>",
                 ""),
       "rows 4-5, cols 2-3", R"({"columns":["p","q"],"rows":[[null,"4"]]})"},
  };
  TempDir dir;
  for (const ReferenceCase& c : cases) {
    Book book;
    book.sheets.push_back({"S", c.sheet});
    expect_conversion(dir, c.name, "book.xlsx", build_book(book), c.dimensions, c.table);
  }
}

TEST(CorpusWorkbookForms, LowerCaseReferenceWorkbookConverts) {
  ASSERT_TRUE(test_support::corpus_present());
  TempDir dir;
  const std::string in =
      std::string(GRIDPACK_SOURCE_DIR) + "/../shared/corpus/edr/LowerCaseReferenceAttribute.xlsx";
  const std::string out = dir.path("out.parquet");
  const ChildOutcome outcome = convert(in, out);
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  // Each cell holds its own reference as a shared string; row 1 has no C1.
  EXPECT_EQ(dump_parquet(out), R"({"columns":["A1","B1","Field_2","D1","E1"],)"
                               R"("rows":[["A2",null,"C2",null,"E2"],["A3",null,null,null,"E3"]]})");
}

struct DateSystemCase {
  const char* name;
  const char* extension;
  std::string workbook;
  bool date1904;
};

std::string xlsx_with(const std::string& workbook_pr) {
  Book book;
  book.workbook_pr = workbook_pr;
  book.styles = gridpack::test_support::kTestStyles;
  book.sheets.push_back({"S", sheet_xml("<row r=\"1\">" + inline_cell("A1", "day") + "</row>"
                                        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>44927</v></c></row>",
                                        "A1:A2")});
  return build_book(book);
}

std::string xlsb_with(bool date1904) {
  using namespace gridpack::test_support;
  RecordWriter cells;
  cells.record(record::kRowHeader, row_header(0))
      .record(record::kCellString, Payload().cell(0).wide(u"day"))
      .record(record::kRowHeader, row_header(1))
      .record(record::kCellReal, Payload().cell(0, 1).f64(44927));
  return test_support::build_zip(
      package_members({{u"S", "rId1", "worksheet", "worksheets/sheet1.bin"}},
                      {{"xl/worksheets/sheet1.bin", worksheet(cells, dimension(0, 1, 0, 0))}}, date1904));
}

// The date system is stated, on the console and in the footer, only for a
// workbook that counts from 1904; the serials themselves are unchanged.
TEST(WorkbookForms, The1904DateSystemIsStatedInTheOutput) {
  const DateSystemCase cases[] = {
      {"xlsx date1904=1", "xlsx", xlsx_with("<workbookPr date1904=\"1\"/>"), true},
      {"xlsx date1904=true", "xlsx", xlsx_with("<workbookPr date1904=\"true\"/>"), true},
      {"xlsx date1904=0", "xlsx", xlsx_with("<workbookPr date1904=\"0\"/>"), false},
      {"xlsx without workbookPr", "xlsx", xlsx_with(""), false},
      {"xlsb with the 1904 flag", "xlsb", xlsb_with(true), true},
      {"xlsb without it", "xlsb", xlsb_with(false), false},
  };
  TempDir dir;
  for (const DateSystemCase& c : cases) {
    const std::string in = dir.write_file(std::string("book.") + c.extension, c.workbook);
    const std::string out = dir.path("out.parquet");
    const ChildOutcome outcome = convert(in, out);
    ASSERT_EQ(outcome.status, 0) << c.name << "\n" << outcome.stderr_text;
    const std::string tag = std::string(c.extension) == "xlsx" ? "XLSX" : "XLSB";
    EXPECT_EQ(outcome.stdout_text,
              with_paths("Starting conversion for (" + tag + "): IN@\n"
                         "Processing sheet: S\n"
                         "Sheet dimensions: rows 0-1, cols 0-0\n" +
                             std::string(c.date1904 ? "Date system: 1904 (serial 0 is 1904-01-01)\n" : "") +
                             "Found headers: 1 columns\n"
                             "Writer: wrote batch 0 (1 rows). Total written: 1\n"
                             "Writer thread: finished.\n"
                             "Successfully converted IN@ to OUT@ (processed ~0 rows)\n",
                         in, out))
        << c.name;
    EXPECT_EQ(dump_footer_entries(out), c.date1904 ? "ARROW:schema=...\ngridpack.date_system=1904\n" : "ARROW:schema=...\n")
        << c.name;
    EXPECT_EQ(dump_parquet(out), R"({"columns":["day"],"rows":[["44927"]]})") << c.name;
    fs::remove(out);
  }
}

// Workbooks of other writers in either system.
TEST(CorpusWorkbookForms, DateSystemOfRealWorkbooks) {
  ASSERT_TRUE(test_support::corpus_present());
  const std::pair<const char*, bool> books[] = {
      {"sheetjs/1904-1904.xlsx", true},    {"sheetjs/1904-1904.xlsb", true},
      {"edr/roo_1904_base.xlsx", true},    {"edr/roo_1904_base.xlsb", true},
      {"xlsxwriter/date_1904_02.xlsx", true}, {"sheetjs/1904-1900.xlsx", false},
  };
  TempDir dir;
  for (const auto& [book, date1904] : books) {
    const std::string in = std::string(GRIDPACK_SOURCE_DIR) + "/../shared/corpus/" + book;
    const std::string out = dir.path("out.parquet");
    const ChildOutcome outcome = convert(in, out);
    ASSERT_EQ(outcome.status, 0) << book << "\n" << outcome.stderr_text;
    const std::string line = "Date system: 1904 (serial 0 is 1904-01-01)\n";
    EXPECT_EQ(outcome.stdout_text.find(line) != std::string::npos, date1904) << book << "\n" << outcome.stdout_text;
    if (date1904) {
      // Right after the dimensions line.
      const std::size_t dimensions_end = outcome.stdout_text.find('\n', outcome.stdout_text.find("Sheet dimensions: "));
      EXPECT_EQ(outcome.stdout_text.compare(dimensions_end + 1, line.size(), line), 0) << book;
    }
    if (fs::exists(out)) {
      EXPECT_EQ(dump_footer_entries(out).find("gridpack.date_system=1904\n") != std::string::npos, date1904) << book;
    }
    fs::remove(out);
  }
}

// The rows of a dump_parquet line, "[[...],...]}": the cells alone, apart
// from how the columns are named.
std::string rows_of(const std::string& dump) {
  const std::size_t at = dump.find("\"rows\":");
  return at == std::string::npos ? dump : dump.substr(at + 7);
}

struct ReaderFormCase {
  const char* name;
  const char* extension;
  std::string workbook;
  const char* dimensions;  // The "Sheet dimensions" line's numbers.
  const char* table;       // The output as DuckDB reads it.
};

// A binary workbook of one sheet: strings a and b in row 1, then `rows`,
// under the dimension record `dim` (none when nullopt).
std::string xlsb_book(const gridpack::test_support::RecordWriter& rows, std::optional<gridpack::test_support::Payload> dim) {
  using namespace gridpack::test_support;
  RecordWriter part;
  part.record(record::kBeginSheet);
  if (dim) part.record(record::kSheetDimension, *dim);
  part.record(record::kBeginSheetData)
      .record(record::kRowHeader, row_header(0))
      .record(record::kCellString, Payload().cell(0).wide(u"a"))
      .record(record::kCellString, Payload().cell(1).wide(u"b"))
      .raw(rows.bytes())
      .record(record::kEndSheetData)
      .record(130);
  return test_support::build_zip(
      package_members({{u"S", "rId1", "worksheet", "worksheets/sheet1.bin"}}, {{"xl/worksheets/sheet1.bin", part.bytes()}}));
}

// An .xlsx workbook of one sheet: inline strings a and b in row 1, then
// `rows`, under `dimension` (none when empty); shared strings "zero", "one".
std::string xlsx_book(const std::string& rows, const std::string& dimension) {
  Book book;
  book.shared_strings = gridpack::test_support::sst_xml({"<t>zero</t>", "<t>one</t>"});
  book.sheets.push_back(
      {"S", sheet_xml("<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("B1", "b") + "</row>" + rows, dimension)});
  return build_book(book);
}

// Forms that other writers produce and that are read as other readers read
// them: formula results that are errors (the same texts from both
// formats), an empty shared-string index, a dimension that cannot be read
// (the extent is measured from the cells), an inline string kept in v.
TEST(WorkbookForms, FormsOfOtherWritersConvertAsOtherReadersReadThem) {
  using gridpack::test_support::Payload;
  using gridpack::test_support::RecordWriter;
  namespace record = gridpack::test_support::record;
  const auto formula_errors = [] {
    RecordWriter rows;
    rows.record(record::kRowHeader, gridpack::test_support::row_header(1))
        .record(record::kFormulaError, Payload().cell(0).u8(0x07).u16(0).u32(0).u32(0))
        .record(record::kFormulaError, Payload().cell(1).u8(0x2A).u16(0).u32(0).u32(0));
    return rows;
  };
  const std::string xlsx_formula_errors =
      "<row r=\"2\"><c r=\"A2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"B2\" t=\"e\"><f>NA()</f><v>#N/A</v></c></row>";
  const std::string three_cells =
      "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"3\"><c r=\"C3\"><v>2</v></c></row>";
  RecordWriter binary_three_cells;
  binary_three_cells.record(record::kRowHeader, gridpack::test_support::row_header(1))
      .record(record::kCellReal, Payload().cell(0).f64(1))
      .record(record::kRowHeader, gridpack::test_support::row_header(2))
      .record(record::kCellReal, Payload().cell(2).f64(2));
  const char* const measured_table = R"({"columns":["a","b","Field_2"],"rows":[["1",null,null],[null,null,"2"]]})";
  const ReaderFormCase cases[] = {
      {"xlsx formula results that are errors", "xlsx", xlsx_book(xlsx_formula_errors, "A1:B2"), "rows 0-1, cols 0-1",
       R"({"columns":["a","b"],"rows":[["Div0","NA"]]})"},
      {"xlsb formula results that are errors", "xlsb", xlsb_book(formula_errors(), gridpack::test_support::dimension(0, 1, 0, 1)),
       "rows 0-1, cols 0-1", R"({"columns":["a","b"],"rows":[["Div0","NA"]]})"},
      {"empty shared-string index", "xlsx",
       xlsx_book("<row r=\"2\"><c r=\"A2\" t=\"s\"><v/></c><c r=\"B2\" t=\"s\"><v>1</v></c></row>"
                 "<row r=\"3\"><c r=\"A3\" t=\"s\"><v></v></c></row>",
                 "A1:B3"),
       "rows 0-2, cols 0-1", R"({"columns":["a","b"],"rows":[["","one"],["",null]]})"},
      {"xlsx dimension of rows only", "xlsx", xlsx_book(three_cells, "1:3"), "rows 0-2, cols 0-2", measured_table},
      {"xlsx dimension ending before it starts", "xlsx", xlsx_book(three_cells, "C3:A1"), "rows 0-2, cols 0-2",
       measured_table},
      {"xlsb dimension ending before it starts", "xlsb",
       xlsb_book(binary_three_cells, gridpack::test_support::dimension(2, 0, 0, 2)), "rows 0-2, cols 0-2", measured_table},
      {"xlsb dimension record too short", "xlsb", xlsb_book(binary_three_cells, Payload().u32(0)),
       "rows 0-2, cols 0-2", measured_table},
      {"xlsb without a dimension record", "xlsb", xlsb_book(binary_three_cells, std::nullopt), "rows 0-2, cols 0-2",
       measured_table},
      {"inline string kept in v", "xlsx",
       xlsx_book("<row r=\"2\"><c r=\"A2\" s=\"0\" t=\"inlineStr\"><f aca=\"false\">X!A2</f>"
                 "<v t=\"inlineStr\">POI rocks!</v></c><c r=\"B2\" t=\"inlineStr\"><v>v</v></c></row>",
                 "A1:B2"),
       "rows 0-1, cols 0-1", R"({"columns":["a","b"],"rows":[["POI rocks!","v"]]})"},
  };
  TempDir dir;
  for (const ReaderFormCase& c : cases) {
    expect_conversion(dir, c.name, std::string("book.") + c.extension, c.workbook, c.dimensions, c.table);
  }
}

// The same forms in real workbooks.
TEST(CorpusWorkbookForms, FormsOfOtherWritersInRealWorkbooks) {
  ASSERT_TRUE(test_support::corpus_present());
  const std::string corpus = std::string(GRIDPACK_SOURCE_DIR) + "/../shared/corpus/";
  TempDir dir;
  const auto converted = [&](const std::string& book, std::string* stdout_text = nullptr) {
    const std::string out = dir.path("out.parquet");
    const ChildOutcome outcome = convert(corpus + book, out);
    EXPECT_EQ(outcome.status, 0) << book << "\n" << outcome.stderr_text;
    if (stdout_text != nullptr) *stdout_text = outcome.stdout_text;
    std::string dump = dump_parquet(out);
    fs::remove(out);
    return dump;
  };
  const auto count = [](const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  };

  // Formula results that are errors: the binary twin gives what the XML
  // one gives, and every #REF!, #NUM! and #NAME? result of this book is there.
  EXPECT_EQ(converted("sheetjs/ErrorTypes.xlsb"), converted("sheetjs/ErrorTypes.xlsx"));
  const std::string errors = rows_of(converted("sheetjs/2013-apachepoi_49219.xls.xlsb"));
  EXPECT_EQ(count(errors, "\"Ref\""), 2746u);
  EXPECT_EQ(count(errors, "\"Num\""), 4u);
  EXPECT_EQ(count(errors, "\"Name\""), 1u);

  // Rows 2 to 5 of its fifth column hold an empty shared-string index.
  EXPECT_EQ(rows_of(converted("poi/64508.xlsx")),
            R"([["SI33738548","04656-2020","43990","1","","0630996510285","2"],)"
            R"(["SI33738548","04656-2020","43990","2","","0630996410233","2"],)"
            R"(["SI33738548","04656-2020","43990","3","","9001890119712","3"],)"
            R"(["SI33738548","04656-2020","43990","4","","0630996415818","12"]]})");

  // LibreOffice's dimension of rows alone, "1:4": measured, its styled empty
  // cells reaching column AMJ.
  std::string console;
  const std::string measured = rows_of(converted("exceljs/test-issue-176.xlsx", &console));
  EXPECT_NE(console.find("Sheet dimensions: rows 0-3, cols 0-1023\n"), std::string::npos) << console;
  EXPECT_TRUE(measured.starts_with(R"([["First",null,)")) << measured.substr(0, 200);
  EXPECT_EQ(count(measured, "],["), 2u);  // Three data rows.

  // LibreOffice's inline string kept in v, below a formula.
  EXPECT_EQ(rows_of(converted("poi/52575_main.xlsx")), R"([["POI rocks!"],["true"]]})");
}

}  // namespace
}  // namespace gridpack
