// Command lines and workbooks that once destroyed, corrupted or dropped a
// user's data while the program reported success, run through the real
// executable: each case pins down its console lines, its exit status and
// what is left on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "convert/parquet_dump.hpp"
#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "xlsx/xlsx_book.hpp"

namespace gridpack {
namespace {

namespace fs = std::filesystem;
using test_support::Book;
using test_support::book_members;
using test_support::build_book;
using test_support::build_zip;
using test_support::ChildOutcome;
using test_support::dump_parquet;
using test_support::read_bytes;
using test_support::run_child;
using test_support::sheet_xml;
using test_support::sst_xml;
using test_support::TempDir;
using test_support::with_paths;
using test_support::ZipMember;

ChildOutcome convert(const std::string& in, const std::string& out, std::vector<std::string> extra = {},
                     const std::vector<int>& closed_descriptors = {}) {
  std::vector<std::string> argv = {GRIDPACK_EXECUTABLE, "-i", in, "-o", out};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return run_child(argv, 120, closed_descriptors);
}

std::string inline_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Header a, b and two data rows over A1:B3.
Book small_book() {
  Book book;
  book.sheets.push_back({"S", sheet_xml("<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("B1", "b") + "</row>"
                                        "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row>"
                                        "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>",
                                        "A1:B3")});
  return book;
}

constexpr const char* kSmallBookLines =
    "Starting conversion for (XLSX): IN@\n"
    "Processing sheet: S\n"
    "Sheet dimensions: rows 0-2, cols 0-1\n"
    "Found headers: 2 columns\n"
    "Writer: wrote batch 0 (2 rows). Total written: 2\n"
    "Writer thread: finished.\n"
    "Successfully converted IN@ to OUT@ (processed ~1 rows)\n";
constexpr const char* kSmallBookData = R"({"columns":["a","b"],"rows":[["1","2"],["3",null]]})";

// ---------------------------------------------------------------------------
// The output path names the input workbook, however it is spelled.

struct SameFileCase {
  const char* name;
  const char* workbook;  // From tests/hostile/inputs, copied into the test's folder.
  // The output path naming the input `in`, made inside `dir`.
  std::function<std::string(const TempDir& dir, const std::string& in)> output;
};

void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

class OutputIsInput : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(OutputIsInput, RefusedBeforeTheWorkbookIsTouched) {
  const SameFileCase& c = GetParam();
  TempDir dir;
  const std::string original = read_bytes(std::string(GRIDPACK_SOURCE_DIR) + "/tests/hostile/inputs/" + c.workbook);
  const std::string in = dir.write_file(c.workbook, original);
  const std::string out = c.output(dir, in);
  const ChildOutcome outcome = convert(in, out);
  EXPECT_EQ(outcome.status, 1);
  const std::string tag = fs::path(in).extension() == ".xlsb" ? "XLSB" : "XLSX";
  EXPECT_EQ(outcome.stdout_text, "Starting conversion for (" + tag + "): " + in + "\n");
  EXPECT_EQ(outcome.stderr_text, "Error converting file: Output file is the input file\n");
  EXPECT_EQ(read_bytes(in), original) << "the workbook was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputIsInput,
    ::testing::Values(
        SameFileCase{"same_path", "good.xlsx", [](const TempDir&, const std::string& in) { return in; }},
        SameFileCase{"same_path_xlsb", "good.xlsb", [](const TempDir&, const std::string& in) { return in; }},
        SameFileCase{"spelled_with_dot_segments", "good.xlsx",
                     [](const TempDir& dir, const std::string&) {
                       fs::create_directory(dir.root() / "sub");
                       return dir.path("sub/../good.xlsx");
                     }},
        SameFileCase{"symbolic_link", "good.xlsx",
                     [](const TempDir& dir, const std::string& in) {
                       fs::create_symlink(in, dir.root() / "link.parquet");
                       return dir.path("link.parquet");
                     }},
        SameFileCase{"hard_link", "good.xlsx",
                     [](const TempDir& dir, const std::string& in) {
                       fs::create_hard_link(in, dir.root() / "other.parquet");
                       return dir.path("other.parquet");
                     }}),
    [](const ::testing::TestParamInfo<SameFileCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Standard streams closed at start: files the program opens must not take
// their places.

struct ClosedStreamsCase {
  const char* name;
  std::vector<int> closed;
  bool stdout_open;
};

void PrintTo(const ClosedStreamsCase& c, std::ostream* os) { *os << c.name; }

class ClosedStandardStreams : public ::testing::TestWithParam<ClosedStreamsCase> {};

TEST_P(ClosedStandardStreams, ConversionStillWritesAValidFile) {
  const ClosedStreamsCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.write_file("book.xlsx", build_book(small_book()));
  const std::string out = dir.path("out.parquet");
  const ChildOutcome outcome = convert(in, out, {}, c.closed);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.stdout_text, c.stdout_open ? with_paths(kSmallBookLines, in, out) : "");
  EXPECT_EQ(outcome.stderr_text, "");
  EXPECT_EQ(dump_parquet(out), kSmallBookData);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedStandardStreams,
                         ::testing::Values(ClosedStreamsCase{"stdin", {0}, true},
                                           ClosedStreamsCase{"stdout", {1}, false},
                                           ClosedStreamsCase{"stderr", {2}, true},
                                           ClosedStreamsCase{"stdout_and_stderr", {1, 2}, false},
                                           ClosedStreamsCase{"all_three", {0, 1, 2}, false}),
                         [](const ::testing::TestParamInfo<ClosedStreamsCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// A second conversion to an output another one is writing. The test holds
// the lock a running conversion would hold, so the overlap is certain.

TEST(LockedOutput, SecondConversionLeavesTheFirstOnesFileAlone) {
  struct Case {
    const char* name;
    bool locked;
    int status;
    std::string stdout_text;
    std::string stderr_text;
  } cases[] = {
      {"locked by another process", true, 1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-2, cols 0-1\n"
       "Found headers: 2 columns\n",
       "Error converting file: Failed to create output file\n  caused by: cannot create 'OUT@'\n"
       "  caused by: the file is locked by another process\n"},
      {"the lock released", false, 0, kSmallBookLines, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.write_file("book.xlsx", build_book(small_book()));
    const std::string first_runs_bytes = "PAR1 being written by the first conversion";
    const std::string out = dir.write_file("out.parquet", first_runs_bytes);
    const int held = ::open(out.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    if (c.locked) {
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    const ChildOutcome outcome = convert(in, out);
    ::close(held);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.stdout_text, with_paths(c.stdout_text, in, out));
    EXPECT_EQ(outcome.stderr_text, with_paths(c.stderr_text, in, out));
    if (c.locked) {
      EXPECT_EQ(read_bytes(out), first_runs_bytes);
    } else {
      EXPECT_EQ(dump_parquet(out), kSmallBookData);
    }
  }
}

// ---------------------------------------------------------------------------
// Shared by the sheet tables below: one .xlsx sheet, its run, and what must
// come of it.

struct SheetCase {
  const char* name;
  Book book;
  std::vector<std::string> extra_args;
  int status;
  std::string stdout_text;  // IN@ and OUT@ stand for the paths.
  std::string stderr_text;
  std::string data;  // The file read back; empty when no file may exist.
  bool damaged = false;  // The sheet part's CRC-32 is recorded wrong.
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

void expect_run(const SheetCase& c, const std::string& workbook_bytes) {
  TempDir dir;
  const std::string in = dir.write_file("book.xlsx", workbook_bytes);
  SCOPED_TRACE(c.name);
  const std::string out = dir.path("out.parquet");
  const ChildOutcome outcome = convert(in, out, c.extra_args);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.stdout_text, with_paths(c.stdout_text, in, out));
  EXPECT_EQ(outcome.stderr_text, c.stderr_text);
  if (c.data.empty()) {
    EXPECT_FALSE(fs::exists(out));
  } else {
    EXPECT_EQ(dump_parquet(out), c.data);
  }
}

Book one_sheet(const std::string& xml) {
  Book book;
  book.sheets.push_back({"S", xml});
  return book;
}

// A book whose sheet part has a wrong CRC-32: only reading it through tells.
std::string damaged_sheet_part(const Book& book) {
  std::vector<ZipMember> members = book_members(book);
  for (ZipMember& member : members) {
    if (member.name == "xl/worksheets/sheet1.xml") member.crc32 = 0x12345678;
  }
  return build_zip(members);
}

constexpr const char* kStart = "Starting conversion for (XLSX): IN@\nProcessing sheet: S\n";

std::string success_lines(const std::string& dimensions, int columns, int rows) {
  return std::string(kStart) + "Sheet dimensions: " + dimensions + "\nFound headers: " + std::to_string(columns) +
         " columns\nWriter: wrote batch 0 (" + std::to_string(rows) + " rows). Total written: " +
         std::to_string(rows) + "\nWriter thread: finished.\nSuccessfully converted IN@ to OUT@ (processed ~" +
         std::to_string(rows - 1) + " rows)\n";
}

// ---------------------------------------------------------------------------
// Sheets without a dimension element: the extent comes from the cells.

class DimensionlessSheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(DimensionlessSheet, KeepsEveryColumn) {
  const SheetCase& c = GetParam();
  expect_run(c, c.damaged ? damaged_sheet_part(c.book) : build_book(c.book));
}

std::string eight_columns() {
  std::string header = "<row r=\"1\">";
  std::string values = "<row r=\"2\">";
  for (char col = 'A'; col <= 'H'; ++col) {
    header += inline_cell(std::string(1, col) + "1", std::string(1, static_cast<char>(col - 'A' + 'a')));
    values += "<c r=\"" + std::string(1, col) + "2\"><v>" + std::to_string(col - 'A') + "</v></c>";
  }
  return header + "</row>" + values + "</row>";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DimensionlessSheet,
    ::testing::Values(
        SheetCase{"eight_columns", one_sheet(sheet_xml(eight_columns(), "")), {}, 0,
                  success_lines("rows 0-1, cols 0-7", 8, 1), "",
                  R"({"columns":["a","b","c","d","e","f","g","h"],"rows":[["0","1","2","3","4","5","6","7"]]})"},
        SheetCase{"cells_from_B4",
                  one_sheet(sheet_xml("<row r=\"4\">" + inline_cell("B4", "x") + inline_cell("C4", "y") +
                                          "</row><row r=\"5\"><c r=\"C5\"><v>1</v></c></row>"
                                          "<row r=\"7\"><c r=\"B7\"><v>2</v></c></row>",
                                      "")),
                  {}, 0, success_lines("rows 3-6, cols 1-2", 2, 2), "",
                  R"({"columns":["x","y"],"rows":[[null,"1"],["2",null]]})"},
        SheetCase{"cells_and_rows_without_r",
                  one_sheet(sheet_xml("<row r=\"2\"><c t=\"inlineStr\"><is><t>p</t></is></c>"
                                      "<c t=\"inlineStr\"><is><t>q</t></is></c><c t=\"inlineStr\"><is><t>r</t></is></c></row>"
                                      "<row><c><v>1</v></c><c r=\"E3\"><v>2</v></c><c><v>3</v></c></row>",
                                      "")),
                  {}, 0, success_lines("rows 1-2, cols 0-5", 6, 1), "",
                  R"({"columns":["p","q","r","Field_3","Field_4","Field_5"],"rows":[["1",null,null,null,"2","3"]]})"},
        SheetCase{"no_cells", one_sheet(sheet_xml("<row r=\"3\"/>", "")), {}, 0,
                  std::string(kStart) +
                      "Sheet dimensions: rows 0-0, cols 0-0\nFound headers: 1 columns\nWriter thread: finished.\n"
                      "Successfully converted IN@ to OUT@ (processed ~0 rows)\n",
                  "", R"({"columns":["Field_0"],"rows":[]})"},
        SheetCase{"bad_cell_reference",
                  one_sheet(sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                      "<row r=\"2\"><c r=\"A2x\"><v>2</v></c></row>",
                                      "")),
                  {}, 1, kStart,
                  "Error converting file: Failed to read cell\n  caused by: part xl/worksheets/sheet1.xml, row 2\n"
                  "  caused by: malformed cell reference 'A2x'\n",
                  ""},
        SheetCase{"damaged_part", one_sheet(sheet_xml(eight_columns(), "")), {}, 1, kStart,
                  "Error converting file: Failed to read cell\n  caused by: part xl/worksheets/sheet1.xml, row 2\n"
                  "  caused by: damaged worksheet\n  caused by: cannot read the XML input\n"
                  "  caused by: Corrupt zip part 'xl/worksheets/sheet1.xml': CRC-32 mismatch (stored 12345678, "
                  "computed f26b7c74)\n",
                  "", true}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A header row without cells, with data after it.

class HeaderRowWithoutCells : public ::testing::TestWithParam<SheetCase> {};

TEST_P(HeaderRowWithoutCells, FailsRatherThanDropTheRows) { expect_run(GetParam(), build_book(GetParam().book)); }

const std::string kRowsTwoToFour = "<row r=\"2\">" + inline_cell("A2", "h") + "</row>"
                                   "<row r=\"3\"><c r=\"A3\"><v>1</v></c></row>"
                                   "<row r=\"4\"><c r=\"A4\"><v>2</v></c></row>";

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderRowWithoutCells,
    ::testing::Values(
        SheetCase{"declared_extent_starts_with_a_blank_row", one_sheet(sheet_xml(kRowsTwoToFour, "A1:A4")), {}, 1,
                  std::string(kStart) + "Sheet dimensions: rows 0-3, cols 0-0\n",
                  "Error converting file: Header row 0 has no cells; the first later row with cells is 1\n", ""},
        SheetCase{"all_cells_before_the_header_row", one_sheet(sheet_xml(kRowsTwoToFour, "A2:A4")),
                  {"--skip-rows", "3"}, 0,
                  std::string(kStart) +
                      "Sheet dimensions: rows 1-3, cols 0-0\nFound headers: 1 columns\nWriter thread: finished.\n"
                      "Successfully converted IN@ to OUT@ (processed ~0 rows)\n",
                  "", R"({"columns":["Field_0"],"rows":[]})"},
        SheetCase{"skipped_rows_land_on_a_blank_row",
                  one_sheet(sheet_xml("<row r=\"1\">" + inline_cell("A1", "t") + "</row>" + kRowsTwoToFour.substr(
                                          kRowsTwoToFour.find("<row r=\"3\">")) + "<row r=\"6\"><c r=\"A6\"><v>3</v></c></row>",
                                      "A1:A6")),
                  {"--skip-rows", "4"}, 1,
                  std::string(kStart) + "Sheet dimensions: rows 0-5, cols 0-0\n",
                  "Error converting file: Header row 4 has no cells; the first later row with cells is 5\n", ""},
        SheetCase{"header_row_is_the_last_row_with_cells", one_sheet(sheet_xml(kRowsTwoToFour, "A2:A4")),
                  {"--skip-rows", "2"}, 0,
                  std::string(kStart) +
                      "Sheet dimensions: rows 1-3, cols 0-0\nFound headers: 1 columns\nWriter thread: finished.\n"
                      "Successfully converted IN@ to OUT@ (processed ~0 rows)\n",
                  "", R"({"columns":["2"],"rows":[]})"}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Long runs of white space or character data outside the elements whose
// text is kept: valid XML, however long the run.

TEST(LongRunsOutsideKeptText, ConvertInBoundedMemory) {
  // 64 MiB: four times what a token may hold.
  constexpr std::uint64_t kRun = 64u << 20;
  const std::string rows = "<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("B1", "b") + "</row>";
  const std::string more_rows = "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><v>2</v></c></row>";
  const std::string sheet = sheet_xml(rows + more_rows, "A1:B2");
  const std::string marked_sheet = sheet_xml(rows + "@" + more_rows, "A1:B2");
  const std::string strings = sst_xml({"<t>x</t>", "<t>y</t>"});
  std::string marked_strings = strings;
  marked_strings.replace(marked_strings.find("</si><si>"), 9, "</si>@<si>");
  struct Case {
    const char* name;
    const char* part;  // The part holding the run.
    std::string xml;   // Its content, with "@" where the run goes.
    const char* filler;
  } cases[] = {
      {"spaces between two rows", "xl/worksheets/sheet1.xml", marked_sheet, " "},
      {"line ends and tabs between two rows", "xl/worksheets/sheet1.xml", marked_sheet, "\r\n\t"},
      {"character data between two rows", "xl/worksheets/sheet1.xml", marked_sheet, "text &amp; more "},
      {"spaces between two shared strings", "xl/sharedStrings.xml", marked_strings, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book = one_sheet(sheet);
    book.shared_strings = strings;
    std::vector<ZipMember> members = book_members(book);
    const std::size_t mark = c.xml.find('@');
    const std::string filler = c.filler;
    for (ZipMember& member : members) {
      if (member.name != c.part) continue;
      member = test_support::repeated_member(member.name, c.xml.substr(0, mark), filler, kRun / filler.size(),
                                             c.xml.substr(mark + 1));
    }
    TempDir dir;
    const std::string in = dir.write_file("book.xlsx", build_zip(members));
    const std::string out = dir.path("out.parquet");
    const ChildOutcome outcome = convert(in, out);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.stdout_text, with_paths(success_lines("rows 0-1, cols 0-1", 2, 1), in, out));
    EXPECT_EQ(outcome.stderr_text, "");
    EXPECT_EQ(dump_parquet(out), R"({"columns":["a","b"],"rows":[["x","2"]]})");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LE(outcome.peak_rss_kib, 32 * 1024) << "peak memory in KiB";
#endif
  }
}

}  // namespace
}  // namespace gridpack
