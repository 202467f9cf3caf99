// Whole conversions through the real executable, on workbooks the tests
// build: the console lines, the exit status and the file read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/parquet_dump.hpp"
#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "xlsx/xlsx_book.hpp"

namespace gridpack {
namespace {

using test_support::Book;
using test_support::BookSheet;
using test_support::build_book;
using test_support::ChildOutcome;
using test_support::dump_parquet;
using test_support::run_child;
using test_support::sheet_xml;
using test_support::sst_xml;
using test_support::TempDir;
using test_support::with_paths;

// A header row a..d and ten data rows over A1:D11.
std::string ten_row_sheet() {
  std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c><c r="B1" t="inlineStr"><is><t>b</t></is></c>)"
                     R"(<c r="C1" t="inlineStr"><is><t>c</t></is></c><c r="D1" t="inlineStr"><is><t>d</t></is></c></row>)";
  for (int r = 2; r <= 11; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (char col : std::string("ABCD")) {
      rows += std::string("<c r=\"") + col + std::to_string(r) + "\"><v>" + std::to_string(r * 10) + "</v></c>";
    }
    rows += "</row>";
  }
  return sheet_xml(rows, "A1:D11");
}

struct Scenario {
  const char* name;
  Book book;
  std::vector<std::string> extra_args;
  int status;
  std::string stdout_text;  // With IN and OUT standing for the two paths.
  std::string stderr_text;
};

TEST(Conversion, Scenarios) {
  const std::string three_sheets_rows = R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)";
  Book three;
  for (const char* name : {"First", "Second", "Third"}) three.sheets.push_back({name, sheet_xml(three_sheets_rows, "A1:A2")});
  Book chart_first;
  chart_first.sheets.push_back({"Chart", "<chartsheet/>", "chartsheet"});
  chart_first.sheets.push_back({"Data", sheet_xml(three_sheets_rows, "A1:A2")});
  Book empty_data;
  empty_data.sheets.push_back({"Empty", sheet_xml("", "A1")});
  Book no_dimension;
  no_dimension.sheets.push_back({"S", sheet_xml(R"(<row r="1"><c r="A1"><v>7</v></c><c r="C1"><v>8</v></c></row><row r="2"><c r="C2"><v>9</v></c></row>)", "")});
  Book spill;
  spill.sheets.push_back({"S", sheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2" t="e"><v>#SPILL!</v></c></row>)", "A1:A2")});
  Book typical;
  typical.sheets.push_back({"Sheet1", ten_row_sheet()});

  const Scenario scenarios[] = {
      {"typical run", typical, {}, 0,
       "Starting conversion for (XLSX): IN@\n"
       "Processing sheet: Sheet1\n"
       "Sheet dimensions: rows 0-10, cols 0-3\n"
       "Found headers: 4 columns\n"
       "Writer: wrote batch 0 (10 rows). Total written: 10\n"
       "Writer thread: finished.\n"
       "Successfully converted IN@ to OUT@ (processed ~9 rows)\n",
       ""},
      {"a name wins over an index, even one out of range", three, {"--sheet-name", "Third", "--sheet-index", "9"}, 0,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: Third\nSheet dimensions: rows 0-1, cols 0-0\n"
       "Found headers: 1 columns\nWriter: wrote batch 0 (1 rows). Total written: 1\nWriter thread: finished.\n"
       "Successfully converted IN@ to OUT@ (processed ~0 rows)\n",
       ""},
      {"an index equal to the sheet count", three, {"--sheet-index", "3"}, 1,
       "Starting conversion for (XLSX): IN@\n", "Error converting file: Sheet index 3 out of bounds\n"},
      {"a name differing only in case", three, {"--sheet-name", "first"}, 1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: first\n",
       "Error converting file: Failed to get worksheet cells reader\n"
       "  caused by: no sheet named 'first'; the workbook's sheets are 'First', 'Second', 'Third'\n"},
      {"a chart sheet first", chart_first, {}, 1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: Chart\n",
       "Error converting file: Failed to get worksheet cells reader\n  caused by: sheet 'Chart' is a chart sheet\n"},
      {"empty sheet data", empty_data, {}, 0,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: Empty\nSheet dimensions: rows 0-0, cols 0-0\n"
       "Found headers: 1 columns\nWriter thread: finished.\nSuccessfully converted IN@ to OUT@ (processed ~0 rows)\n",
       ""},
      {"no dimension: the extent is measured from the cells", no_dimension, {}, 0,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-1, cols 0-2\n"
       "Found headers: 3 columns\nWriter: wrote batch 0 (1 rows). Total written: 1\nWriter thread: finished.\n"
       "Successfully converted IN@ to OUT@ (processed ~0 rows)\n",
       ""},
      {"an unknown error text", spill, {}, 1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-1, cols 0-0\n",
       "Error converting file: Failed to read cell\n  caused by: part xl/worksheets/sheet1.xml, row 2, cell A2\n"
       "  caused by: unknown cell error '#SPILL!'\n"},
      {"a batch size of 0", typical, {"--batch-size", "0"}, 1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: Sheet1\nSheet dimensions: rows 0-10, cols 0-3\n",
       "Error converting file: Batch size must be greater than 0\n"},
  };
  for (const Scenario& s : scenarios) {
    TempDir dir;
    const std::string in = dir.write_file("book.xlsx", build_book(s.book));
    const std::string out = dir.path("out.parquet");
    std::vector<std::string> argv = {GRIDPACK_EXECUTABLE, "-i", in, "-o", out};
    argv.insert(argv.end(), s.extra_args.begin(), s.extra_args.end());
    const ChildOutcome outcome = run_child(argv);
    EXPECT_EQ(outcome.status, s.status) << s.name;
    EXPECT_EQ(outcome.stdout_text, with_paths(s.stdout_text, in, out)) << s.name;
    EXPECT_EQ(outcome.stderr_text, s.stderr_text) << s.name;
    const bool header_found = s.stdout_text.find("Found headers") != std::string::npos;
    EXPECT_EQ(std::filesystem::exists(out), header_found) << s.name;
  }
}

TEST(Conversion, ValuesReachTheFile) {
  Book book;
  book.shared_strings = sst_xml({"<t>name</t>", "<r><t>ri</t></r><r><t>ch</t></r><rPh><t>x</t></rPh>"});
  book.sheets.push_back({"S", sheet_xml(
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c><c r="C1" t="s"><v>0</v></c></row>)"
      R"(<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="b"><v>1</v></c><c r="C2" t="e"><v>#N/A</v></c></row>)"
      R"(<row r="4"><c r="A4"><v>1.50</v></c><c r="B4" s="0"/><c r="C4" t="str"><v>a_x000D_b</v></c></row>)",
      "A1:C4")});
  TempDir dir;
  const std::string in = dir.write_file("book.xlsx", build_book(book));
  const std::string out = dir.path("out.parquet");
  const ChildOutcome outcome = run_child({GRIDPACK_EXECUTABLE, "-i", in, "-o", out});
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  EXPECT_EQ(dump_parquet(out),
            R"({"columns":["name","2","name_2"],"rows":[["rich","true","NA"],["1.5","","a\rb"]]})");
}

// The same package under the names a macro-enabled workbook, a template and
// an add-in go by: read as .xlsx, whatever the letter case.
TEST(Conversion, OtherNamesOfTheXlsxFormatAreReadAsXlsx) {
  Book book;
  book.sheets.push_back({"Sheet1", ten_row_sheet()});
  TempDir dir;
  const std::string xlsx = dir.write_file("book.xlsx", build_book(book));
  for (const char* name : {"book.xlsm", "Book.XLTX", "book.Xltm", "BOOK.XLAM"}) {
    SCOPED_TRACE(name);
    const std::string in = dir.path(name);
    std::filesystem::copy_file(xlsx, in);
    const std::string out = dir.path(std::string(name) + ".parquet");
    const ChildOutcome outcome = run_child({GRIDPACK_EXECUTABLE, "-i", in, "-o", out});
    EXPECT_EQ(outcome.status, 0) << outcome.stderr_text;
    EXPECT_TRUE(outcome.stdout_text.starts_with("Starting conversion for (XLSX): " + in + "\n")) << outcome.stdout_text;
    EXPECT_EQ(outcome.stderr_text, "");
    EXPECT_TRUE(dump_parquet(out).starts_with(R"({"columns":["a","b","c","d"],"rows":[["20","20","20","20"],)"));
  }
}

// Columns whose header cells repeat a name are read back under the names
// written, each with its own values: no reader has two of one name to
// rename or drop.
TEST(Conversion, RepeatedHeaderNamesReachTheFileDistinct) {
  Book book;
  book.sheets.push_back({"S", sheet_xml(
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c><c r="B1" t="inlineStr"><is><t>a</t></is></c>)"
      R"(<c r="C1" t="inlineStr"><is><t>a_2</t></is></c><c r="D1" t="inlineStr"><is><t>a</t></is></c></row>)"
      R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c><c r="C2"><v>3</v></c><c r="D2"><v>4</v></c></row>)",
      "A1:D2")});
  TempDir dir;
  const std::string in = dir.write_file("book.xlsx", build_book(book));
  const std::string out = dir.path("out.parquet");
  const ChildOutcome outcome = run_child({GRIDPACK_EXECUTABLE, "-i", in, "-o", out});
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  EXPECT_EQ(dump_parquet(out), R"({"columns":["a","a_3","a_2","a_4"],"rows":[["1","2","3","4"]]})");
}

TEST(Conversion, PathsThatAreNotUtf8AreShownWithReplacementCharacters) {
  Book book;
  book.sheets.push_back({"S", ten_row_sheet()});
  TempDir dir;
  const std::string in = dir.write_file("b\xFF" "ook.xlsx", build_book(book));
  const std::string out = dir.path("o\xFE.parquet");
  const ChildOutcome outcome = run_child({GRIDPACK_EXECUTABLE, "-i", in, "-o", out});
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  const std::string shown_in = dir.path("b\xEF\xBF\xBD" "ook.xlsx");
  const std::string shown_out = dir.path("o\xEF\xBF\xBD.parquet");
  EXPECT_TRUE(outcome.stdout_text.starts_with("Starting conversion for (XLSX): " + shown_in + "\n"))
      << outcome.stdout_text;
  EXPECT_NE(outcome.stdout_text.find("Successfully converted " + shown_in + " to " + shown_out + " "),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace gridpack
