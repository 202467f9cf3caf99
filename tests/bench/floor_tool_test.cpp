// The floors tool reads gridpack's pages back: every page is found, its body
// decompresses to its declared size, and ZSTD level 1 over that body gives
// the stored bytes again (so the floor times exactly the writer's work).
#include <gtest/gtest.h>
#include <zstd.h>

#include <cstring>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/parquet_pages.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "xlsx/xlsx_book.hpp"

namespace gridpack::bench {
namespace {

using test_support::read_bytes;
using test_support::run_child;
using test_support::TempDir;
using test_support::Book;

// Data rows below the heading row, so the sheet spans rows 1 to 2001. The expected row groups
// depend on this number: 2000 rows at 500 a batch make four, at 5000 a single one.
constexpr int kRows = 2000;

// A sheet with a low-cardinality shared-string column (dictionary pages),
// a distinct inline text per row, a number column and a sparse column.
Book floor_book() {
  std::vector<std::string> shared = {"<t>north</t>", "<t>south</t>", "<t>east</t>", "<t>west</t>"};
  std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>region</t></is></c>"
                     "<c r=\"B1\" t=\"inlineStr\"><is><t>note</t></is></c>"
                     "<c r=\"C1\" t=\"inlineStr\"><is><t>amount</t></is></c>"
                     "<c r=\"D1\" t=\"inlineStr\"><is><t>sparse</t></is></c></row>";
  // Row 1 already holds the headings, so data starts at row 2 and ends at kRows + 1.
  for (int r = 2; r <= kRows + 1; ++r) {
    const std::string n = std::to_string(r);
    // The cells depend on r alone, so two calls build the same sheet. Row 30 gets shared string 30
    // % 4 = 2, "east", the text "note number 30" and the amount 30 * 37 % 1000 = 110, written
    // 110.25.
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 4) + "</v></c>" +
            "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>note number " + n + "</t></is></c>" +
            "<c r=\"C" + n + "\"><v>" + std::to_string(r * 37 % 1000) + ".25</v></c>";
    // The other rows have no D cell at all rather than an empty one: 285 of the 2000 data rows
    // carry a value here.
    if (r % 7 == 0) rows += "<c r=\"D" + n + "\"><v>" + n + "</v></c>";
    rows += "</row>";
  }
  Book book;
  book.sheets.push_back({"Data", test_support::sheet_xml(rows, "A1:D" + std::to_string(kRows + 1))});
  book.shared_strings = test_support::sst_xml(shared);
  return book;
}

struct Converted {
  std::string workbook;  // its path
  std::string output;    // its path
};

// Checks with EXPECT because ASSERT works only in functions returning void. After a failed
// conversion the paths are still returned and the caller's own checks run on.
Converted convert_floor_book(const TempDir& dir, const std::vector<std::string>& options) {
  Converted c{dir.write_file("book.xlsx", test_support::build_book(floor_book())), dir.path("out.parquet")};
  std::vector<std::string> argv = {GRIDPACK_EXECUTABLE, "-i", c.workbook, "-o", c.output};
  argv.insert(argv.end(), options.begin(), options.end());
  const auto outcome = run_child(argv, 120);
  EXPECT_EQ(outcome.status, 0) << outcome.stderr_text;
  return c;
}

// Compresses into a buffer of the worst-case size, so lack of room cannot be the error, then trims
// it to the bytes written. The level matters to the comparison: another one may encode the same
// body differently.
std::string zstd_level1(const std::string& body) {
  std::string out(ZSTD_compressBound(body.size()), '\0');
  const std::size_t size = ZSTD_compress(out.data(), out.size(), body.data(), body.size(), 1);
  EXPECT_FALSE(ZSTD_isError(size));
  out.resize(size);
  return out;
}

struct BatchCase {
  const char* name;
  std::vector<std::string> options;
  // Row groups expected from the options, to be kept in step with kRows and the batch size.
  int row_groups;
};

// GoogleTest finds this overload through the argument's type and prints the case name with it,
// instead of dumping the bytes of the struct.
void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

class FloorPages : public ::testing::TestWithParam<BatchCase> {};

TEST_P(FloorPages, EveryPageRecompressesToItsStoredBytes) {
  TempDir dir;
  const Converted c = convert_floor_book(dir, GetParam().options);
  const std::string file = read_bytes(c.output);
  auto pages = read_stored_pages(file);
  ASSERT_TRUE(pages) << pages.error().message();

  constexpr int kColumns = 4;
  int dictionary_pages = 0;
  std::string all_bodies;
  for (const StoredPage& page : *pages) {
    auto body = decompress_page(page);
    ASSERT_TRUE(body) << body.error().message();
    EXPECT_EQ(body->size(), static_cast<std::size_t>(page.uncompressed_size));
    EXPECT_EQ(zstd_level1(*body), page.payload);
    dictionary_pages += page.type == 2 ? 1 : 0;
    all_bodies += *body;
  }
  // A lower bound, since each of the four columns needs at least one page per row group: 4 pages
  // for one group, 16 for four. Dictionary pages and split columns may add more.
  EXPECT_GE(pages->size(), static_cast<std::size_t>(kColumns * GetParam().row_groups));
  EXPECT_GE(dictionary_pages, GetParam().row_groups) << "the region column is dictionary-encoded";
  // No page is missed: every row's distinct text lies in some page body.
  for (int r = 2; r <= kRows + 1; r += 97) {
    // Samples 21 rows, from 2 to 1942 in steps of 97, which touches each of the four groups of 500
    // rows.
    EXPECT_NE(all_bodies.find("note number " + std::to_string(r)), std::string::npos) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(BatchSizes, FloorPages,
                         ::testing::Values(BatchCase{"OneRowGroup", {"--batch-size", "5000"}, 1},
                                           BatchCase{"FourRowGroups", {"--batch-size", "500"}, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads whitespace-separated pairs of key and value. A value containing a space would shift every
// pair after it, a repeated key keeps its last value, and a final key without a value is dropped.
std::map<std::string, std::string> report_lines(const std::string& text) {
  std::map<std::string, std::string> lines;
  std::istringstream in(text);
  std::string key;
  std::string value;
  while (in >> key >> value) lines[key] = value;
  return lines;
}

TEST(FloorTool, ReportsTheInflatedPartsAndThePagesOfAConversion) {
  TempDir dir;
  const Converted c = convert_floor_book(dir, {"--batch-size", "500"});
  const auto outcome = run_child({GRIDPACK_FLOOR_TOOL, "--runs", "2", c.workbook, c.output}, 120);
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  const auto report = report_lines(outcome.stdout_text);

  // Built again rather than passed along: floor_book gives the same XML each time, so its sizes
  // are those of the parts inside the converted workbook.
  const Book book = floor_book();
  EXPECT_EQ(report.at("parts"), "xl/worksheets/sheet1.xml,xl/sharedStrings.xml");
  EXPECT_EQ(report.at("inflated_bytes"), std::to_string(book.sheets[0].xml.size() + book.shared_strings->size()));
  const std::string file = read_bytes(c.output);
  auto pages = read_stored_pages(file);
  ASSERT_TRUE(pages);
  EXPECT_EQ(report.at("pages"), std::to_string(pages->size()));
  EXPECT_EQ(report.at("recompressed_pages_differing"), "0");
  // at() throws for a missing key, so an absent line fails the test. Zero is accepted because so
  // short a run may measure no CPU time.
  EXPECT_GE(std::stod(report.at("floor_cpu_seconds")), 0.0);
}

struct DamageCase {
  const char* name;
  void (*damage)(std::string& file);
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedOutput : public ::testing::TestWithParam<DamageCase> {};

// Checks each damage twice, through the page reader called directly and through the tool run as a
// process. The workbook stays intact, so the tool's failure comes from the damaged output.
TEST_P(DamagedOutput, IsRefusedNotMisread) {
  TempDir dir;
  const Converted c = convert_floor_book(dir, {});
  std::string file = read_bytes(c.output);
  GetParam().damage(file);
  EXPECT_FALSE(read_stored_pages(file));

  const std::string damaged = dir.write_file("damaged.parquet", file);
  const auto outcome = run_child({GRIDPACK_FLOOR_TOOL, "--runs", "1", c.workbook, damaged}, 120);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.stderr_text.find("floor_cpu: "), std::string::npos);
}

// Each case damages one place. CutShort takes 100 bytes from the middle and leaves both ends as
// they were; the footer case turns the length stored before the closing magic into 0x7f7f7f7f,
// about 2.1 billion; the last one overwrites the 16 bytes right after the four-byte opening magic.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedOutput,
    ::testing::Values(
        DamageCase{"NoMagicAtTheStart", [](std::string& f) { f[0] = 'X'; }},
        DamageCase{"CutShort", [](std::string& f) { f.erase(f.size() / 2, 100); }},
        DamageCase{"FooterLongerThanTheFile",
                   [](std::string& f) { std::memset(f.data() + f.size() - 8, 0x7f, 4); }},
        DamageCase{"FirstPageHeaderGarbled", [](std::string& f) { std::memset(f.data() + 4, 0xff, 16); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gridpack::bench
