// Workbooks written by SheetJS (make_fixtures.mjs) and a few from the shared
// corpus, read back cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/requirements.hpp"
#include "workbook/cell_text.hpp"
#include "xlsb/xlsb_workbook.hpp"

namespace gridpack::xlsb {
namespace {

// The path is built on the GRIDPACK_SOURCE_DIR macro, not on the directory the test runs in.
std::string fixture(const std::string& name) {
  return std::string(GRIDPACK_SOURCE_DIR) + "/tests/xlsb/fixtures/" + name;
}

// What read_sheet gathers from one sheet, in stream order. The two lists do not line up by index,
// because text, boolean and error cells add nothing to kinds; the "row,col" prefix is what ties an
// entry of one to the other.
struct SheetCells {
  std::vector<std::string> texts;  // "row,col text"
  std::vector<std::string> kinds;  // "row,col kind" for numbers only
  bool any_1904 = false;
};

// Failures are reported with EXPECT, since gtest's ASSERT macros need a function that returns
// void. After one, the cells gathered so far are returned, and the caller's comparison then shows
// how far reading got.
SheetCells read_sheet(const XlsbWorkbook& book, const std::string& name) {
  SheetCells out;
  auto stream = book.open_sheet(name);
  EXPECT_TRUE(stream.has_value()) << name;
  if (!stream) return out;
  StreamedCell cell;
  while (true) {
    auto more = stream->next(cell);
    EXPECT_TRUE(more.has_value()) << (more ? "" : more.error().chain());
    // An error and the regular end both leave the loop; the error has already been reported by the
    // line above.
    if (!more || !*more) break;
    // Rows and columns count from zero, so "1,5" is cell F2.
    const std::string at = std::to_string(cell.row) + "," + std::to_string(cell.col);
    out.texts.push_back(at + " " + cell_to_text(cell.value));
    // Dates and durations share one kind and the same serial-number text, so only is_duration can
    // tell 1.25 days elapsed from a point in time.
    if (cell.value.kind == CellKind::date_time) {
      out.kinds.push_back(at + (cell.value.is_duration ? " duration" : " date"));
      // One flagged cell is enough to set this. False therefore also results for a sheet without
      // date cells.
      out.any_1904 |= cell.value.date1904;
    } else if (cell.value.kind == CellKind::floating || cell.value.kind == CellKind::integer) {
      // Integer and floating values are merged here, so these tests do not depend on how a number
      // was stored.
      out.kinds.push_back(at + " number");
    }
  }
  return out;
}

// Positions without a cell, such as 4,4, are left out, while 6,4 is a delivered cell with empty
// text. The numbers in row 6 are -2^29 and 2^29 - 1, the limits of a 30-bit signed integer.
const std::vector<std::string> kNumbers = {
    "0,0 id", "0,2 value", "0,4 note",
    "1,0 1", "1,2 0.1", "1,4 first",
    "2,0 2", "2,2 -2.5", "2,4 second",
    "3,0 3", "3,2 1234567.891", "3,4 first",
    "4,0 4", "4,2 1000000000000000000000",
    "5,0 5", "5,2 12.34", "5,4 caf\u00e9 \u20ac \U0001F600",
    "6,0 -536870912", "6,2 536870911", "6,4 ",
};
// Errors appear under their kind's name, Div0 for #DIV/0!, and "007" must stay text to keep its
// zeros.
const std::vector<std::string> kFlagsAndErrors = {
    "0,0 flag", "0,2 error", "0,4 text",
    "1,0 true", "1,2 Div0", "1,4 007",
    "2,0 false", "2,2 NA", "2,4 line\nbreak",
    "3,0 true", "3,2 Value", "3,4 tab\there",
    "4,2 Ref", "4,4 x",
    "5,2 Name",
    "6,2 Num",
    "7,2 Null",
};
// Times are fractions of a day: 45000.5 is noon of day 45000.
const std::vector<std::string> kDates = {
    "0,0 when", "0,2 elapsed", "0,4 time",
    "1,0 45000.5", "1,2 1.25", "1,4 0.75",
    "2,0 44927", "2,2 0.5", "2,4 0.5",
};
// Cells 2,2 and 2,4 both read 0.5 but differ in kind, so the kind cannot be derived from the
// value.
const std::vector<std::string> kDateKinds = {
    "1,0 date", "1,2 duration", "1,4 date", "2,0 date", "2,2 duration", "2,4 number",
};

class SheetJsFixtureTest : public ::testing::TestWithParam<const char*> {};

// Both workbooks are held to the same lists, so any difference in how they store the cells must
// not show in the result.
TEST_P(SheetJsFixtureTest, DeliversEveryCell) {
  const std::string name = GetParam();
  auto book = XlsbWorkbook::open(fixture(name + ".xlsb"));
  ASSERT_TRUE(book.has_value()) << book.error().chain();
  // The parentheses keep the commas of the braced list from splitting the macro's arguments.
  ASSERT_EQ(book->sheet_names(), (std::vector<std::string>{"Numbers", "Flags & Errors", "Dates"}));
  EXPECT_EQ(read_sheet(*book, "Numbers").texts, kNumbers);
  EXPECT_EQ(read_sheet(*book, "Flags & Errors").texts, kFlagsAndErrors);
  const SheetCells dates = read_sheet(*book, "Dates");
  EXPECT_EQ(dates.texts, kDates);
  EXPECT_EQ(dates.kinds, kDateKinds);
  EXPECT_FALSE(dates.any_1904);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SheetJsFixtureTest,
                         ::testing::Values("mixed_shared", "mixed_inline"));

// SheetJS does not write the 1904 flag into binary workbooks, so the flag
// is checked on workbooks of the shared corpus that use that date system.
TEST(CorpusDateSystemTest, DateCellsOfA1904WorkbookCarryTheFlag) {
  for (const char* path : {"/../shared/corpus/sheetjs/1904-1904.xlsb", "/../shared/corpus/edr/roo_1904_base.xlsb"}) {
    ASSERT_TRUE(test_support::corpus_present());
    auto book = XlsbWorkbook::open(std::string(GRIDPACK_SOURCE_DIR) + path);
    ASSERT_TRUE(book) << path << ": " << book.error().chain();
    const SheetCells cells = read_sheet(*book, book->sheet_names().at(0));
    EXPECT_TRUE(cells.any_1904) << path;
  }
  // The counter-check: a reader that set the flag on every date would pass the loop above but fail
  // here.
  auto book = XlsbWorkbook::open(fixture("mixed_shared.xlsb"));
  ASSERT_TRUE(book.has_value());
  EXPECT_FALSE(read_sheet(*book, "Dates").any_1904);
}

}  // namespace
}  // namespace gridpack::xlsb

namespace gridpack::xlsb {
namespace {

// Rich-string cells and inline-string cells of workbooks from other writers.
TEST(CorpusCellsTest, RichAndInlineStringCellsAreDelivered) {
  const std::string corpus = std::string(GRIDPACK_SOURCE_DIR) + "/../shared/corpus/";
  auto rich = XlsbWorkbook::open(corpus + "edr/Test_git_issue_635.xlsb");
  auto inline_strings = XlsbWorkbook::open(corpus + "sheetjs/2013-apachepoi_testArraysAndTables.xls.xlsb");
  ASSERT_TRUE(test_support::corpus_present());
  ASSERT_TRUE(rich && inline_strings) << "workbooks of the corpus did not open";

  // F2 is a formula whose result is #DIV/0!.
  EXPECT_EQ(read_sheet(*rich, rich->sheet_names().at(0)).texts,
            (std::vector<std::string>{"0,0 A", "0,1 B", "0,2 C", "0,3 D", "0,4 E", "0,5 F", "1,0 123.456",
                                      "1,1 false", "1,2 45086", "1,3 Plaintext", "1,4 RtfText", "1,5 Div0"}));

  // Only these six cells are looked for; other cells of the sheet may hold anything.
  const std::vector<std::string> texts = read_sheet(*inline_strings, "Sheet1").texts;
  for (const char* expected : {"10,2 1A", "10,3 1B", "10,4 1C", "11,2 2A", "11,3 2B", "11,4 2C"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
}

}  // namespace
}  // namespace gridpack::xlsb
