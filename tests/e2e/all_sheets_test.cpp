// --all-sheets through the real executable: every worksheet of a workbook
// into a folder, one file each, in both formats; a sheet that fails among
// good ones; the options it cannot go with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "convert/parquet_dump.hpp"
#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "xlsx/xlsx_book.hpp"

namespace gridpack {
namespace {

namespace fs = std::filesystem;
using test_support::Book;
using test_support::build_book;
using test_support::ChildOutcome;
using test_support::dump_parquet;
using test_support::run_child;
using test_support::sheet_xml;
using test_support::TempDir;
using test_support::with_paths;

// Every name in `folder`, sorted; hidden ones (temporary files) included.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ChildOutcome run(std::vector<std::string> args) {
  args.insert(args.begin(), GRIDPACK_EXECUTABLE);
  return run_child(args, 120);
}

// The lines of a one-column sheet with a header and one or two data rows,
// from "Processing sheet" on, written to OUT@.
std::string sheet_lines(const std::string& name, int data_rows, const std::string& file) {
  return "Processing sheet: " + name + "\nSheet dimensions: rows 0-" + std::to_string(data_rows) +
         ", cols 0-0\nFound headers: 1 columns\nWriter: wrote batch 0 (" + std::to_string(data_rows) +
         " rows). Total written: " + std::to_string(data_rows) +
         "\nWriter thread: finished.\nSuccessfully converted IN@ to OUT@/" + file + " (processed ~" +
         std::to_string(data_rows - 1) + " rows)\n";
}

// An empty worksheet's lines: a header row with no cells, no batch.
const std::string kEmptySheetLines =
    "Processing sheet: Empty\nSheet dimensions: rows 0-0, cols 0-0\nFound headers: 1 columns\n"
    "Writer thread: finished.\nSuccessfully converted IN@ to OUT@/Empty.parquet (processed ~0 rows)\n";

struct FixtureCase {
  const char* name;
  const char* file;
  const char* tag;
  std::vector<std::pair<std::string, std::string>> skipped;  // Name and kind, after the sheets before them.

  friend void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.name; }
};

class AllSheetsFixture : public testing::TestWithParam<FixtureCase> {};

// Every worksheet, hidden and very hidden ones included, gets its file,
// named from the sheet name; the chart sheet (and in the .xlsb, the dialog
// and macro sheets) are skipped with a line each.
TEST_P(AllSheetsFixture, ConvertsEveryWorksheetIntoTheFolder) {
  const FixtureCase& c = GetParam();
  TempDir dir;
  const std::string in = std::string(GRIDPACK_E2E_FIXTURES "/") + c.file;
  const std::string out = dir.path("sheets");  // Made by the run.
  const ChildOutcome outcome = run({"-i", in, "-o", out, "--all-sheets"});
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  EXPECT_EQ(outcome.stderr_text, "");

  std::string expected = std::string("Starting conversion for (") + c.tag + "): IN@\n" +
                         sheet_lines("Data", 2, "Data.parquet") + sheet_lines("Hidden", 1, "Hidden.parquet") +
                         "Skipping sheet: Chart (chart sheet)\n" + sheet_lines("Deep", 1, "Deep.parquet") +
                         kEmptySheetLines + sheet_lines("a<b", 1, "a_b.parquet") +
                         sheet_lines("a>b", 1, "a_b_2.parquet") + sheet_lines("A_b", 1, "A_b_3.parquet") +
                         sheet_lines("con", 1, "con_.parquet") + sheet_lines("end.", 1, "end_.parquet");
  for (const auto& [name, kind] : c.skipped) expected += "Skipping sheet: " + name + " (" + kind + ")\n";
  expected += "Converted 9 of 9 sheets from IN@ to OUT@\n";
  EXPECT_EQ(outcome.stdout_text, with_paths(expected, in, out));

  EXPECT_EQ(names_in(out), (std::vector<std::string>{"A_b_3.parquet", "Data.parquet", "Deep.parquet",
                                                     "Empty.parquet", "Hidden.parquet", "a_b.parquet",
                                                     "a_b_2.parquet", "con_.parquet", "end_.parquet"}));
  const std::pair<const char*, const char*> contents[] = {
      {"Data.parquet", R"({"columns":["n"],"rows":[["1"],["2"]]})"},
      {"Hidden.parquet", R"({"columns":["h"],"rows":[["5"]]})"},
      {"Deep.parquet", R"({"columns":["v"],"rows":[["x"]]})"},
      {"Empty.parquet", R"({"columns":["Field_0"],"rows":[]})"},
      // Numbered in workbook order: a<b, a>b, A_b.
      {"a_b.parquet", R"({"columns":["c"],"rows":[["1"]]})"},
      {"a_b_2.parquet", R"({"columns":["c"],"rows":[["2"]]})"},
      {"A_b_3.parquet", R"({"columns":["c"],"rows":[["3"]]})"},
      {"con_.parquet", R"({"columns":["d"],"rows":[["4"]]})"},
      {"end_.parquet", R"({"columns":["e"],"rows":[["5"]]})"},
  };
  for (const auto& [file, table] : contents) {
    EXPECT_EQ(dump_parquet(out + "/" + file), std::string(table)) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AllSheetsFixture,
    testing::Values(FixtureCase{"Xlsx", "all_sheets.xlsx", "XLSX", {}},
                    FixtureCase{"Xlsb", "all_sheets.xlsb", "XLSB", {{"Dialog", "dialog sheet"}, {"Macro", "macro sheet"}}}),
    [](const testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

// A one-column sheet: header "v" and the values.
std::string column_sheet(const std::vector<int>& values) {
  std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>v</t></is></c></row>)";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string r = std::to_string(i + 2);
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(values[i]) + "</v></c></row>";
  }
  return sheet_xml(rows, "A1:A" + std::to_string(values.size() + 1));
}

// A sheet that cannot be read is reported, its first line naming it, and
// leaves no file; the sheets before and after it are converted.
TEST(AllSheets, ASheetThatFailsLeavesTheOthersConverted) {
  TempDir dir;
  Book book;
  book.sheets.push_back({"One", column_sheet({1, 2})});
  // A cell whose element never ends.
  book.sheets.push_back({"Broken", sheet_xml(R"(<row r="1"><c r="A1"><v>1</v></row>)", "A1")});
  book.sheets.push_back({"Two", column_sheet({3})});
  const std::string in = dir.write_file("book.xlsx", build_book(book));
  const std::string out = dir.path("out");
  const ChildOutcome outcome = run({"-i", in, "-o", out, "--all-sheets"});
  EXPECT_EQ(outcome.status, 1);
  const std::string first_line = outcome.stderr_text.substr(0, outcome.stderr_text.find('\n') + 1);
  EXPECT_EQ(first_line, "Error converting sheet Broken: Failed to read cell\n") << outcome.stderr_text;
  EXPECT_NE(outcome.stderr_text.find("  caused by: "), std::string::npos) << outcome.stderr_text;
  EXPECT_NE(outcome.stdout_text.find(with_paths("Processing sheet: Broken\n", in, out)), std::string::npos);
  EXPECT_TRUE(outcome.stdout_text.ends_with(with_paths("Successfully converted IN@ to OUT@/Two.parquet (processed ~0 rows)\n"
                                                       "Converted 2 of 3 sheets from IN@ to OUT@\n",
                                                       in, out)))
      << outcome.stdout_text;
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"One.parquet", "Two.parquet"}));
  EXPECT_EQ(dump_parquet(out + "/One.parquet"), R"({"columns":["v"],"rows":[["1"],["2"]]})");
  EXPECT_EQ(dump_parquet(out + "/Two.parquet"), R"({"columns":["v"],"rows":[["3"]]})");
}

// --skip-rows and --batch-size apply to every sheet.
TEST(AllSheets, RowOptionsApplyToEverySheet) {
  TempDir dir;
  Book book;
  book.sheets.push_back({"First", column_sheet({1, 2, 3})});
  book.sheets.push_back({"Second", column_sheet({4, 5, 6})});
  const std::string in = dir.write_file("book.xlsx", build_book(book));
  const std::string out = dir.path("out");
  const ChildOutcome outcome = run({"-i", in, "-o", out, "--all-sheets", "--skip-rows", "1", "--batch-size", "1"});
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  // The header is the row after the skipped one; one row per batch.
  EXPECT_EQ(dump_parquet(out + "/First.parquet"), R"({"columns":["1"],"rows":[["2"],["3"]]})");
  EXPECT_EQ(dump_parquet(out + "/Second.parquet"), R"({"columns":["4"],"rows":[["5"],["6"]]})");
  // The writer's line says "buffered" when the batch came before its turn.
  EXPECT_NE(outcome.stdout_text.find(" batch 1 (1 rows). Total written: 2\n"), std::string::npos);
}

// What stops a run over every sheet before any sheet: the options it cannot
// go with, and a folder that cannot be made.
TEST(AllSheets, RefusedRuns) {
  const struct {
    const char* name;
    std::vector<std::string> extra;
    const char* out;  // In the test's folder.
    int status;
    std::string stderr_text;  // With OUT@ for the output path.
  } cases[] = {
      {"with a sheet name", {"--sheet-name", "Data"}, "sheets", 2,
       "error: the argument '--all-sheets' cannot be used with '--sheet-name <SHEET_NAME>'\n\n"
       "Usage: gridpack --input <INPUT> --output <OUTPUT> --all-sheets --sheet-name <SHEET_NAME>\n\n"
       "For more information, try '--help'.\n"},
      {"with a sheet index", {"--sheet-index", "0"}, "sheets", 2,
       "error: the argument '--all-sheets' cannot be used with '--sheet-index <SHEET_INDEX>'\n\n"
       "Usage: gridpack --input <INPUT> --output <OUTPUT> --all-sheets --sheet-index <SHEET_INDEX>\n\n"
       "For more information, try '--help'.\n"},
      {"a folder whose parent is missing", {}, "missing/sheets", 1,
       "Error converting file: Failed to create output folder\n"
       "  caused by: cannot create folder 'OUT@'\n"
       "  caused by: No such file or directory\n"},
      {"a file where the folder would be", {}, "taken", 1,
       "Error converting file: Failed to create output folder\n"
       "  caused by: cannot create folder 'OUT@'\n"
       "  caused by: File exists\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write_file("taken", "a file");
    const std::string out = dir.path(c.out);
    std::vector<std::string> args = {"-i", std::string(GRIDPACK_E2E_FIXTURES "/all_sheets.xlsx"), "-o", out,
                                      "--all-sheets"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ChildOutcome outcome = run(args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.stderr_text, with_paths(c.stderr_text, "", out));
    EXPECT_EQ(names_in(dir.root()), std::vector<std::string>{"taken"});
  }
}

}  // namespace
}  // namespace gridpack
