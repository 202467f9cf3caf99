// Every cell the workbook holds reaches the file, and the file at the output
// path is only ever replaced whole: declared extents that leave cells out,
// sheets with no row below their header, failed and interrupted runs. Each
// case runs the real executable and pins down its console lines, its exit
// status and what is left in the output's folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/parquet_dump.hpp"
#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "xlsb/xlsb_test_parts.hpp"
#include "xlsx/xlsx_book.hpp"

extern char** environ;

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
using test_support::TempDir;
using test_support::with_paths;
using test_support::ZipMember;

// The names in the test's folder, sorted.
std::vector<std::string> names_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.root())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ChildOutcome convert(const std::string& in, const std::string& out, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {GRIDPACK_EXECUTABLE, "-i", in, "-o", out};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return run_child(argv, 120);
}

std::string inline_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string number_cell(const std::string& ref, int value) {
  return "<c r=\"" + ref + "\"><v>" + std::to_string(value) + "</v></c>";
}

std::string xlsx_sheet(const std::string& rows, const std::string& dimension) {
  Book book;
  book.sheets.push_back({"S", sheet_xml(rows, dimension)});
  return build_book(book);
}

// Header a, b, c in A1:C1 and two rows of numbers below it.
const std::string kThreeByThree = "<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("B1", "b") +
                                  inline_cell("C1", "c") + "</row><row r=\"2\">" + number_cell("A2", 1) +
                                  number_cell("B2", 2) + number_cell("C2", 3) + "</row><row r=\"3\">" +
                                  number_cell("A3", 4) + number_cell("C3", 6) + "</row>";
// Header a, b; the only cell of column C is the last one, C3.
const std::string kLateColumn = "<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("B1", "b") +
                                "</row><row r=\"2\">" + number_cell("A2", 1) + number_cell("B2", 2) +
                                "</row><row r=\"3\">" + number_cell("A3", 4) + number_cell("C3", 6) + "</row>";
constexpr const char* kThreeByThreeData = R"({"columns":["a","b","c"],"rows":[["1","2","3"],["4",null,"6"]]})";

// An .xlsb sheet declaring `dim` over header a, b, c and two rows.
std::string xlsb_sheet(const test_support::Payload& dim) {
  using test_support::Payload;
  test_support::RecordWriter cells;
  cells.record(test_support::record::kRowHeader, test_support::row_header(0));
  cells.record(test_support::record::kCellString, Payload().cell(0).wide(u"a"));
  cells.record(test_support::record::kCellString, Payload().cell(1).wide(u"b"));
  cells.record(test_support::record::kCellString, Payload().cell(2).wide(u"c"));
  cells.record(test_support::record::kRowHeader, test_support::row_header(1));
  cells.record(test_support::record::kCellReal, Payload().cell(0).f64(1));
  cells.record(test_support::record::kCellReal, Payload().cell(1).f64(2));
  cells.record(test_support::record::kCellReal, Payload().cell(2).f64(3));
  cells.record(test_support::record::kRowHeader, test_support::row_header(2));
  cells.record(test_support::record::kCellReal, Payload().cell(0).f64(4));
  cells.record(test_support::record::kCellReal, Payload().cell(2).f64(6));
  return build_zip(
      test_support::package_members({{u"S", "rId1", "worksheet", "worksheets/sheet1.bin"}},
                                    {{"xl/worksheets/sheet1.bin", test_support::worksheet(cells, dim)}}));
}

struct RunCase {
  const char* name;
  const char* extension;  // "xlsx" or "xlsb".
  std::string workbook;
  std::vector<std::string> extra_args;
  int status;
  // The console from its first line that differs from a plain run, to the
  // end (IN@ and OUT@ stand for the paths).
  std::string stdout_tail;
  std::string stderr_text;
  std::string data;  // The file read back.
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Runs `c` over an output path that already holds an unrelated file, which
// must be replaced; nothing else may be left in the folder.
void expect_replaced(const RunCase& c) {
  TempDir dir;
  const std::string in = dir.write_file(std::string("book.") + c.extension, c.workbook);
  const std::string out = dir.write_file("out.parquet", "an old file from an earlier run");
  const ChildOutcome outcome = convert(in, out, c.extra_args);
  EXPECT_EQ(outcome.status, c.status);
  const std::string tail = with_paths(c.stdout_tail, in, out);
  // Whether a batch waited for an earlier one ("wrote buffered batch")
  // depends on which worker finished first.
  std::string got = outcome.stdout_text;
  for (std::size_t at; (at = got.find("wrote buffered batch")) != std::string::npos;) {
    got.replace(at, std::string_view("wrote buffered batch").size(), "wrote batch");
  }
  EXPECT_TRUE(got.ends_with(tail)) << outcome.stdout_text << "\nshould end with\n" << tail;
  EXPECT_EQ(outcome.stderr_text, c.stderr_text);
  EXPECT_EQ(dump_parquet(out), c.data);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{std::string("book.") + c.extension, "out.parquet"}));
}

// ---------------------------------------------------------------------------
// A declared extent that leaves cells out: the conversion starts over with
// the extent measured from the cells.

class DeclaredExtent : public ::testing::TestWithParam<RunCase> {};

TEST_P(DeclaredExtent, EveryCellReachesTheFile) { expect_replaced(GetParam()); }

std::string restarted(const std::string& dimensions) {
  return "Cells lie outside the declared extent; using the measured extent\n"
         "Sheet dimensions: " +
         dimensions +
         "\nFound headers: 3 columns\nWriter: wrote batch 0 (2 rows). Total written: 2\n"
         "Writer thread: finished.\nSuccessfully converted IN@ to OUT@ (processed ~1 rows)\n";
}

// Start, sheet and dimensions lines, then headers, one batch and success:
// a run that never starts over.
std::string plain(const char* tag, const std::string& dimensions, int columns) {
  return std::string("Starting conversion for (") + tag + "): IN@\nProcessing sheet: S\nSheet dimensions: " +
         dimensions + "\nFound headers: " + std::to_string(columns) +
         " columns\nWriter: wrote batch 0 (2 rows). Total written: 2\n"
         "Writer thread: finished.\nSuccessfully converted IN@ to OUT@ (processed ~1 rows)\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredExtent,
    ::testing::Values(
        RunCase{"xlsx_columns_right_of_A1", "xlsx", xlsx_sheet(kThreeByThree, "A1"), {}, 0,
                restarted("rows 0-2, cols 0-2"), "", kThreeByThreeData},
        RunCase{"xlsx_column_left_of_B1_C3", "xlsx", xlsx_sheet(kThreeByThree, "B1:C3"), {}, 0,
                restarted("rows 0-2, cols 0-2"), "", kThreeByThreeData},
        RunCase{"xlsx_row_above_A2_C3", "xlsx", xlsx_sheet(kThreeByThree, "A2:C3"), {}, 0,
                restarted("rows 0-2, cols 0-2"), "", kThreeByThreeData},
        // One cell in the middle of the cells, as some writers declare.
        RunCase{"xlsx_dimension_of_one_cell_inside", "xlsx", xlsx_sheet(kThreeByThree, "B2"), {}, 0,
                restarted("rows 0-2, cols 0-2"), "", kThreeByThreeData},
        // The first cell outside comes in the last data row, after the
        // first attempt started its threads and its output, and, in
        // batches of one row, sent a batch to the writer.
        RunCase{"xlsx_restart_after_the_writer_started", "xlsx", xlsx_sheet(kLateColumn, "A1:B3"),
                {"--batch-size", "1"}, 0,
                "Cells lie outside the declared extent; using the measured extent\n"
                "Sheet dimensions: rows 0-2, cols 0-2\nFound headers: 3 columns\n"
                "Writer: wrote batch 0 (1 rows). Total written: 1\nWriter: wrote batch 1 (1 rows). Total written: 2\n"
                "Writer thread: finished.\nSuccessfully converted IN@ to OUT@ (processed ~1 rows)\n",
                "", R"({"columns":["a","b","Field_2"],"rows":[["1","2",null],["4",null,"6"]]})"},
        // Rows past the declared last row were always kept: no second pass.
        RunCase{"xlsx_rows_past_the_last_row_are_inside", "xlsx", xlsx_sheet(kThreeByThree, "A1:C1"), {}, 0,
                plain("XLSX", "rows 0-0, cols 0-2", 3), "", kThreeByThreeData},
        RunCase{"xlsx_every_cell_inside", "xlsx", xlsx_sheet(kThreeByThree, "A1:D3"), {}, 0,
                plain("XLSX", "rows 0-2, cols 0-3", 4), "",
                R"({"columns":["a","b","c","Field_3"],"rows":[["1","2","3",null],["4",null,"6",null]]})"},
        RunCase{"xlsb_columns_right_of_A1", "xlsb", xlsb_sheet(test_support::dimension(0, 0, 0, 0)), {}, 0,
                restarted("rows 0-2, cols 0-2"), "", kThreeByThreeData},
        RunCase{"xlsb_column_left_of_B1_C3", "xlsb", xlsb_sheet(test_support::dimension(0, 2, 1, 2)), {}, 0,
                restarted("rows 0-2, cols 0-2"), "", kThreeByThreeData},
        RunCase{"xlsb_row_above_A2_C3", "xlsb", xlsb_sheet(test_support::dimension(1, 2, 0, 2)), {}, 0,
                restarted("rows 0-2, cols 0-2"), "", kThreeByThreeData},
        RunCase{"xlsb_every_cell_inside", "xlsb", xlsb_sheet(test_support::dimension(0, 2, 0, 2)), {}, 0,
                plain("XLSB", "rows 0-2, cols 0-2", 3), "", kThreeByThreeData}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// No row below the header row: a file with the header's names and no rows,
// in place of whatever was at the output path.

class NoRowBelowTheHeader : public ::testing::TestWithParam<RunCase> {};

TEST_P(NoRowBelowTheHeader, WritesAFileWithNoRows) { expect_replaced(GetParam()); }

std::string no_rows(const char* tag, const std::string& dimensions, int columns) {
  return std::string("Starting conversion for (") + tag + "): IN@\nProcessing sheet: S\nSheet dimensions: " +
         dimensions + "\nFound headers: " + std::to_string(columns) +
         " columns\nWriter thread: finished.\nSuccessfully converted IN@ to OUT@ (processed ~0 rows)\n";
}

std::string xlsb_header_only() {
  using test_support::Payload;
  test_support::RecordWriter cells;
  cells.record(test_support::record::kRowHeader, test_support::row_header(0));
  cells.record(test_support::record::kCellString, Payload().cell(0).wide(u"a"));
  cells.record(test_support::record::kCellString, Payload().cell(2).wide(u"c"));
  return build_zip(test_support::package_members(
      {{u"S", "rId1", "worksheet", "worksheets/sheet1.bin"}},
      {{"xl/worksheets/sheet1.bin", test_support::worksheet(cells, test_support::dimension(0, 0, 0, 2))}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoRowBelowTheHeader,
    ::testing::Values(
        RunCase{"header_is_the_only_row", "xlsx",
                xlsx_sheet("<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("C1", "c") + "</row>", "A1:C1"),
                {}, 0, no_rows("XLSX", "rows 0-0, cols 0-2", 3), "", R"({"columns":["a","Field_1","c"],"rows":[]})"},
        RunCase{"header_row_is_the_last_row_with_cells", "xlsx", xlsx_sheet(kThreeByThree, "A1:C3"),
                {"--skip-rows", "2"}, 0, no_rows("XLSX", "rows 0-2, cols 0-2", 3), "",
                R"({"columns":["4","Field_1","6"],"rows":[]})"},
        RunCase{"every_cell_before_the_header_row", "xlsx", xlsx_sheet(kThreeByThree, "A1:C3"),
                {"--skip-rows", "5"}, 0, no_rows("XLSX", "rows 0-2, cols 0-2", 3), "",
                R"({"columns":["Field_0","Field_1","Field_2"],"rows":[]})"},
        RunCase{"skip_rows_far_past_the_end", "xlsx", xlsx_sheet(kThreeByThree, "A1:C3"),
                {"--skip-rows", "4000000000"}, 0, no_rows("XLSX", "rows 0-2, cols 0-2", 3), "",
                R"({"columns":["Field_0","Field_1","Field_2"],"rows":[]})"},
        RunCase{"empty_sheet", "xlsx", xlsx_sheet("", "A1"), {}, 0, no_rows("XLSX", "rows 0-0, cols 0-0", 1), "",
                R"({"columns":["Field_0"],"rows":[]})"},
        RunCase{"empty_sheet_without_dimension", "xlsx", xlsx_sheet("<row r=\"3\"/>", ""), {}, 0,
                no_rows("XLSX", "rows 0-0, cols 0-0", 1), "", R"({"columns":["Field_0"],"rows":[]})"},
        RunCase{"xlsb_header_is_the_only_row", "xlsb", xlsb_header_only(), {}, 0,
                no_rows("XLSB", "rows 0-0, cols 0-2", 3), "", R"({"columns":["a","Field_1","c"],"rows":[]})"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The output path: written under a temporary name and renamed over it once
// complete, so a failed run leaves what was there.

// A book whose sheet part has a wrong CRC-32: the conversion fails only once
// every cell has been read, the writer long started.
std::string damaged_book() {
  Book book;
  book.sheets.push_back({"S", sheet_xml(kThreeByThree, "A1:C3")});
  std::vector<ZipMember> members = book_members(book);
  for (ZipMember& member : members) {
    if (member.name == "xl/worksheets/sheet1.xml") member.crc32 = 0x12345678;
  }
  return build_zip(members);
}

TEST(OutputPath, ReplacedWholeOrLeftAsItWas) {
  constexpr const char* kOld = "an old file from an earlier run";
  constexpr const char* kPlainLines =
      "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-2, cols 0-2\n"
      "Found headers: 3 columns\nWriter: wrote batch 0 (2 rows). Total written: 2\nWriter thread: finished.\n"
      "Successfully converted IN@ to OUT@ (processed ~1 rows)\n";
  struct Case {
    const char* name;
    std::string workbook;
    // Prepares the folder and returns the output path given to gridpack.
    std::function<std::string(const TempDir&)> output;
    int status;
    std::string stdout_text;
    std::string stderr_text;
    // Checks what is at the output path afterwards.
    std::function<void(const TempDir&, const std::string& out)> check;
    std::vector<std::string> names;  // What the folder holds afterwards.
  } cases[] = {
      {"an existing file is replaced and keeps its permissions", xlsx_sheet(kThreeByThree, "A1:C3"),
       [&](const TempDir& dir) {
         const std::string out = dir.write_file("out.parquet", kOld);
         fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         return out;
       },
       0, kPlainLines, "",
       [](const TempDir&, const std::string& out) {
         EXPECT_EQ(dump_parquet(out), kThreeByThreeData);
         EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       },
       {"book.xlsx", "out.parquet"}},
      {"a failure after the writer started leaves the old file", damaged_book(),
       [&](const TempDir& dir) { return dir.write_file("out.parquet", kOld); }, 1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-2, cols 0-2\n"
       "Found headers: 3 columns\n",
       "Error converting file: Failed to read cell\n"
       "  caused by: part xl/worksheets/sheet1.xml, row 3\n  caused by: damaged worksheet\n"
       "  caused by: cannot read the XML input\n"
       "  caused by: Corrupt zip part 'xl/worksheets/sheet1.xml': CRC-32 mismatch (stored 12345678, computed cc0964a0)\n",
       [&](const TempDir&, const std::string& out) { EXPECT_EQ(read_bytes(out), kOld); },
       {"book.xlsx", "out.parquet"}},
      {"a failure where nothing was leaves nothing", damaged_book(),
       [](const TempDir& dir) { return dir.path("out.parquet"); }, 1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-2, cols 0-2\n"
       "Found headers: 3 columns\n",
       "Error converting file: Failed to read cell\n"
       "  caused by: part xl/worksheets/sheet1.xml, row 3\n  caused by: damaged worksheet\n"
       "  caused by: cannot read the XML input\n"
       "  caused by: Corrupt zip part 'xl/worksheets/sheet1.xml': CRC-32 mismatch (stored 12345678, computed cc0964a0)\n", [](const TempDir&, const std::string&) {}, {"book.xlsx"}},
      {"a missing folder fails before anything is written", xlsx_sheet(kThreeByThree, "A1:C3"),
       [](const TempDir& dir) { return dir.path("missing/out.parquet"); }, 1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-2, cols 0-2\n"
       "Found headers: 3 columns\n",
       "Error converting file: Failed to create output file\n  caused by: cannot create 'OUT@'\n"
       "  caused by: No such file or directory\n",
       [](const TempDir&, const std::string&) {},
       {"book.xlsx"}},
      {"a folder is no output", xlsx_sheet(kThreeByThree, "A1:C3"),
       [](const TempDir& dir) {
         fs::create_directory(dir.root() / "out.parquet");
         return dir.path("out.parquet");
       },
       1,
       "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-2, cols 0-2\n"
       "Found headers: 3 columns\n",
       "Error converting file: Failed to create output file\n  caused by: cannot create 'OUT@'\n"
       "  caused by: Is a directory\n",
       [](const TempDir&, const std::string& out) { EXPECT_TRUE(fs::is_empty(out)); }, {"book.xlsx", "out.parquet"}},
      {"a symbolic link keeps pointing at the replaced file", xlsx_sheet(kThreeByThree, "A1:C3"),
       [&](const TempDir& dir) {
         fs::create_directory(dir.root() / "real");
         dir.write_file("real/out.parquet", kOld);
         fs::create_symlink("real/out.parquet", dir.root() / "link.parquet");
         return dir.path("link.parquet");
       },
       0, kPlainLines, "",
       [](const TempDir& dir, const std::string& out) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_EQ(dump_parquet(dir.path("real/out.parquet")), kThreeByThreeData);
         EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.root() / "real"), fs::directory_iterator()),
                   std::vector<fs::path>{dir.root() / "real/out.parquet"});
       },
       {"book.xlsx", "link.parquet", "real"}},
      {"a character device is written directly", xlsx_sheet(kThreeByThree, "A1:C3"),
       [](const TempDir&) { return std::string("/dev/null"); }, 0, kPlainLines, "",
       [](const TempDir&, const std::string& out) { EXPECT_TRUE(fs::is_character_file(out)); }, {"book.xlsx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.write_file("book.xlsx", c.workbook);
    const std::string out = c.output(dir);
    const ChildOutcome outcome = convert(in, out);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.stdout_text, with_paths(c.stdout_text, in, out));
    EXPECT_EQ(outcome.stderr_text, with_paths(c.stderr_text, in, out));
    c.check(dir, out);
    EXPECT_EQ(names_in(dir), c.names);
  }
}

// A FIFO has no file to replace: its reader gets the bytes as they are
// written.
TEST(OutputPath, AFifoIsWrittenDirectly) {
  TempDir dir;
  const std::string in = dir.write_file("book.xlsx", xlsx_sheet(kThreeByThree, "A1:C3"));
  const std::string fifo = dir.path("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_bytes(fifo); });
  const ChildOutcome outcome = convert(in, fifo);
  reader.join();
  EXPECT_EQ(outcome.status, 0) << outcome.stderr_text;
  const std::string copy = dir.write_file("copy.parquet", received);
  EXPECT_EQ(dump_parquet(copy), kThreeByThreeData);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book.xlsx", "copy.parquet", "out.fifo"}));
}

// ---------------------------------------------------------------------------
// Interrupted half-way: the temporary file goes, the file at the output path
// stays byte for byte, and the status tells the signal.

// The part of a sheet of `rows` rows of four numbers.
std::string large_sheet_part(int rows) {
  std::string xml;
  xml.reserve(static_cast<std::size_t>(rows) * 140);
  xml += "<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("B1", "b") + inline_cell("C1", "c") +
         inline_cell("D1", "d") + "</row>";
  for (int r = 2; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><v>" + n +
           ".5</v></c><c r=\"C" + n + "\"><v>" + std::to_string(r * 7) + "</v></c><c r=\"D" + n + "\"><v>" +
           std::to_string(r % 1000) + "</v></c></row>";
  }
  return sheet_xml(xml, "A1:D" + std::to_string(rows));
}

// A workbook of that one sheet.
std::string large_book(int rows) {
  Book book;
  book.sheets.push_back({"S", large_sheet_part(rows)});
  return build_book(book);
}

// Starts gridpack without waiting for it; its output goes to files in `dir`.
pid_t start_conversion(const TempDir& dir, const std::string& in, const std::string& out,
                       const std::vector<std::string>& extra = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string stdout_path = dir.path("stdout.txt");
  const std::string stderr_path = dir.path("stderr.txt");
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words = {GRIDPACK_EXECUTABLE, "-i", in, "-o", out};
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The signals start with their default actions, whatever this process
  // inherited (a shell's background job has SIGINT ignored).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal_number);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, GRIDPACK_EXECUTABLE, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The names of the temporary files of out.parquet in the folder.
std::vector<std::string> temporary_files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : names_in(dir)) {
    if (name.starts_with(".out.parquet.gridpack-") && name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

// Whether a temporary file of the output exists in the folder.
bool temporary_file_exists(const TempDir& dir) { return !temporary_files(dir).empty(); }

// Waits until a temporary file of the output exists, for a minute at most.
bool wait_for_temporary_file(const TempDir& dir) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!temporary_file_exists(dir) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return temporary_file_exists(dir);
}

// The exit status of the child `pid` once it ends; -1 when a signal ended it.
int exit_status(pid_t pid) {
  int wait_status = 0;
  if (::waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status)) return -1;
  return WEXITSTATUS(wait_status);
}

TEST(Interrupt, LeavesThePreviousOutputAndNoTemporaryFile) {
  // A million rows, as the benchmark book: long enough to be interrupted
  // while its file is being written.
  const std::string book = large_book(1'000'000);
  const struct {
    int signal;
    int status;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    TempDir dir;
    const std::string in = dir.write_file("book.xlsx", book);
    // A good file from an earlier run.
    ASSERT_EQ(convert(in, dir.path("out.parquet")).status, 0);
    const std::string previous = read_bytes(dir.path("out.parquet"));

    const pid_t pid = start_conversion(dir, in, dir.path("out.parquet"));
    ASSERT_GT(pid, 0);
    // The temporary file exists from the first data row on; the signal
    // comes once it does, while rows are still being written.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!temporary_file_exists(dir) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(temporary_file_exists(dir));
    ::kill(pid, c.signal);
    int wait_status = 0;
    ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
    ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
    EXPECT_EQ(WEXITSTATUS(wait_status), c.status);
    EXPECT_EQ(read_bytes(dir.path("stderr.txt")), "Error converting file: Interrupted\n");
    EXPECT_EQ(read_bytes(dir.path("stdout.txt")).find("Successfully converted"), std::string::npos);
    EXPECT_TRUE(read_bytes(dir.path("out.parquet")) == previous) << "the previous output changed";
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book.xlsx", "out.parquet", "stderr.txt", "stdout.txt"}));
  }
}

// Every sheet into a folder, interrupted in the second sheet: the first
// sheet's file, in place, stays; the second's temporary file goes; the
// third is never begun.
TEST(Interrupt, AllSheetsKeepsTheFinishedSheetsAndNoTemporaryFile) {
  Book book;
  book.sheets.push_back({"First", sheet_xml(kThreeByThree, "A1:C3")});
  book.sheets.push_back({"Second", large_sheet_part(1'000'000)});
  book.sheets.push_back({"Third", sheet_xml(kThreeByThree, "A1:C3")});
  TempDir dir;
  const std::string in = dir.write_file("book.xlsx", build_book(book));
  const std::string out = dir.path("sheets");
  const pid_t pid = start_conversion(dir, in, out, {"--all-sheets"});
  ASSERT_GT(pid, 0);
  // The second sheet's temporary file exists from its first data row on.
  const auto second_started = [&] {
    if (!fs::exists(out)) return false;
    for (const auto& entry : fs::directory_iterator(out)) {
      if (entry.path().filename().string().starts_with(".Second.parquet.gridpack-")) return true;
    }
    return false;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!second_started() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(second_started());
  ::kill(pid, SIGINT);
  EXPECT_EQ(exit_status(pid), 130);
  EXPECT_EQ(read_bytes(dir.path("stderr.txt")), "Error converting file: Interrupted\n");
  const std::string printed = read_bytes(dir.path("stdout.txt"));
  EXPECT_NE(printed.find("Processing sheet: Second\n"), std::string::npos);
  EXPECT_EQ(printed.find("Processing sheet: Third"), std::string::npos);
  EXPECT_EQ(printed.find("Converted "), std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"First.parquet"});
  EXPECT_EQ(dump_parquet(out + "/First.parquet"), kThreeByThreeData);
}

// An interrupt that comes once the output is in place finds nothing to
// undo: the run ends with its success line and status 0. The child is
// stopped as soon as the output appears, so the signal arrives at a moment
// after the rename, whatever the child was doing; a child that ended before
// it could be stopped is run again.
TEST(Interrupt, OnceTheOutputIsInPlaceTheRunEndsAsASuccess) {
  constexpr const char* kLines =
      "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-2, cols 0-2\n"
      "Found headers: 3 columns\nWriter: wrote batch 0 (2 rows). Total written: 2\nWriter thread: finished.\n"
      "Successfully converted IN@ to OUT@ (processed ~1 rows)\n";
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    bool stopped = false;
    for (int attempt = 0; attempt < 200 && !stopped; ++attempt) {
      TempDir dir;
      const std::string in = dir.write_file("book.xlsx", xlsx_sheet(kThreeByThree, "A1:C3"));
      const std::string out = dir.path("out.parquet");
      const pid_t pid = start_conversion(dir, in, out);
      ASSERT_GT(pid, 0);
      int wait_status = 0;
      pid_t ended = 0;
      while (::access(out.c_str(), F_OK) != 0 && (ended = ::waitpid(pid, &wait_status, WNOHANG)) == 0) {
      }
      if (ended == 0) {
        ::kill(pid, SIGSTOP);
        ASSERT_EQ(::waitpid(pid, &wait_status, WUNTRACED), pid);
        stopped = WIFSTOPPED(wait_status);
      }
      if (!stopped) continue;  // It ended first.
      ::kill(pid, signal_number);
      ::kill(pid, SIGCONT);
      EXPECT_EQ(exit_status(pid), 0);
      EXPECT_EQ(read_bytes(dir.path("stdout.txt")), with_paths(kLines, in, out));
      EXPECT_EQ(read_bytes(dir.path("stderr.txt")), "");
      EXPECT_EQ(dump_parquet(out), kThreeByThreeData);
      EXPECT_EQ(names_in(dir),
                (std::vector<std::string>{"book.xlsx", "out.parquet", "stderr.txt", "stdout.txt"}));
    }
    EXPECT_TRUE(stopped) << "no run could be stopped once its output was in place";
  }
}

// ---------------------------------------------------------------------------
// Two runs to one output path: the second is refused while the first
// writes, whether a file is at the path yet or not; and what a killed run
// leaves, the next run removes.

constexpr const char* kSmallBookStart =
    "Starting conversion for (XLSX): IN@\nProcessing sheet: S\nSheet dimensions: rows 0-2, cols 0-2\n"
    "Found headers: 3 columns\n";

TEST(ConcurrentRuns, ASecondRunToTheSamePathIsRefusedWhileTheFirstWrites) {
  const std::string book = large_book(1'000'000);
  const struct {
    const char* name;
    bool existing;
  } cases[] = {{"no file there yet", false}, {"an existing file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.write_file("book.xlsx", book);
    const std::string small = dir.write_file("small.xlsx", xlsx_sheet(kThreeByThree, "A1:C3"));
    const std::string out = dir.path("out.parquet");
    if (c.existing) dir.write_file("out.parquet", "an old file from an earlier run");

    const pid_t pid = start_conversion(dir, in, out);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for_temporary_file(dir));
    const ChildOutcome second = convert(small, out);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.stdout_text, with_paths(kSmallBookStart, small, out));
    EXPECT_EQ(
        second.stderr_text,
        with_paths("Error converting file: Failed to create output file\n  caused by: cannot create 'OUT@'\n"
                   "  caused by: the file is locked by another process\n",
                   small, out));

    ASSERT_EQ(exit_status(pid), 0) << read_bytes(dir.path("stderr.txt"));
    // The path holds the first run's file: the bytes a run of its own gives.
    ASSERT_EQ(convert(in, dir.path("alone.parquet")).status, 0);
    EXPECT_TRUE(read_bytes(out) == read_bytes(dir.path("alone.parquet")))
        << "the output is not the first run's";
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"alone.parquet", "book.xlsx", "out.parquet",
                                                       "small.xlsx", "stderr.txt", "stdout.txt"}));
  }
}

TEST(ConcurrentRuns, AKilledRunsTemporaryFileIsRemovedByTheNextRun) {
  TempDir dir;
  const std::string in = dir.write_file("book.xlsx", large_book(300'000));
  const std::string small = dir.write_file("small.xlsx", xlsx_sheet(kThreeByThree, "A1:C3"));
  const std::string out = dir.path("out.parquet");
  const pid_t pid = start_conversion(dir, in, out);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(wait_for_temporary_file(dir));
  ::kill(pid, SIGKILL);
  int wait_status = 0;
  ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(wait_status));
  // Nothing at the path that had nothing; the temporary file stays behind.
  EXPECT_FALSE(fs::exists(out));
  const std::vector<std::string> left = temporary_files(dir);
  ASSERT_EQ(left.size(), 1u);

  const ChildOutcome next = convert(small, out);
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.stdout_text,
            with_paths(std::string(kSmallBookStart) +
                           "Removed leftover temporary file of an earlier run: " + dir.path(left.front()) +
                           "\nWriter: wrote batch 0 (2 rows). Total written: 2\nWriter thread: finished.\n"
                           "Successfully converted IN@ to OUT@ (processed ~1 rows)\n",
                       small, out));
  EXPECT_EQ(next.stderr_text, "");
  EXPECT_EQ(dump_parquet(out), kThreeByThreeData);
  EXPECT_EQ(names_in(dir),
            (std::vector<std::string>{"book.xlsx", "out.parquet", "small.xlsx", "stderr.txt", "stdout.txt"}));
}

}  // namespace
}  // namespace gridpack
