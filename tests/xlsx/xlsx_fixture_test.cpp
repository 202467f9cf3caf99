// Cells streamed from the workbooks that make_fixtures.py writes with
// xlsxwriter and openpyxl.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlsx/xlsx_book.hpp"

namespace gridpack::xlsx {
namespace {

using Lines = std::vector<std::string>;

// A failure to open the file or the sheet comes back as a one-line list holding the error chain.
// The caller's comparison then fails with that text in its output, and the loop goes on to the
// next case.
Lines fixture_sheet(const std::string& file, const std::string& sheet) {
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open(std::string(GRIDPACK_SOURCE_DIR) + "/tests/xlsx/fixtures/" + file);
  if (!workbook) return {"OPEN ERROR " + workbook.error().chain()};
  Result<XlsxSheetStream> stream = workbook->open_sheet(sheet);
  if (!stream) return {"SHEET ERROR " + stream.error().chain()};
  return test_support::stream_lines(*stream);
}

struct FixtureCase {
  const char* file;
  const char* sheet;
  Lines expected;
};

// Rows and columns are zero-based, so "2,0" is cell A3. An empty cell's line ends in a space,
// because cell_to_text adds nothing after the kind. The literal a\x01 is split before "b" since b
// is a hex digit and would otherwise join the escape.
const FixtureCase kCases[] = {
    {"basic.xlsx", "Strings",
     {"0,0 shared plain", "0,1 shared rich text", "0,2 shared a\x01" "b", "0,3 shared _x0041_", "0,4 shared 007",
      "1,0 float 1.5", "1,1 bool true", "1,2 bool false", "1,3 float 42", "1,4 empty ", "2,0 shared plain"}},
    {"basic.xlsx", "Formulas",
     {"0,0 float 3", "0,1 text text", "0,2 error Div0", "0,3 bool true", "0,4 error NA"}},
    {"basic.xlsx", "Dates",
     {"0,0 datetime 45000.5", "0,1 datetime 0.75", "0,2 datetime 1.5 duration", "0,3 float 45000.5",
      "0,4 float 0.25"}},
    {"basic.xlsx", "Empty", {}},
    {"date1904.xlsx", "Sheet1", {"0,0 datetime 43465 1904"}},
    {"inline.xlsx", "Inline", {"0,0 text inline", "0,1 float 2", "1,0 text  spaced "}},
    {"no_refs.xlsx", "NoRefs",
     {"0,0 float 1", "0,1 float 2", "0,2 float 3", "1,0 shared a", "1,1 shared b", "4,0 float 5"}},
    {"openpyxl.xlsx", "Py",
     {"0,0 text text", "0,1 float 3.25", "0,2 bool true", "0,3 datetime 45000.5", "0,4 error NA", "2,0 float -7"}},
    {"openpyxl.xlsx", "Second", {"1,1 text second sheet"}},
};

TEST(XlsxFixtures, StreamTheCellsTheirWritersStored) {
  for (const FixtureCase& c : kCases) {
    EXPECT_EQ(fixture_sheet(c.file, c.sheet), c.expected) << c.file << " [" << c.sheet << "]";
  }
}

TEST(XlsxFixtures, ListSheetsAndExtents) {
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open(std::string(GRIDPACK_SOURCE_DIR) + "/tests/xlsx/fixtures/basic.xlsx");
  ASSERT_TRUE(workbook) << workbook.error().chain();
  EXPECT_EQ(workbook->sheet_names(), (std::vector<std::string>{"Strings", "Formulas", "Dates", "Empty"}));
  EXPECT_FALSE(workbook->date1904());
  Result<XlsxSheetStream> strings = workbook->open_sheet("Strings");
  ASSERT_TRUE(strings);
  // The fields run first row, first column, last row, last column. Last row 2 and last column 4
  // match the cells "2,0" and "1,4" in the Strings case.
  EXPECT_EQ(strings->extent(), (SheetExtent{0, 0, 2, 4}));
  Result<XlsxSheetStream> empty = workbook->open_sheet("Empty");
  ASSERT_TRUE(empty);
  // An all-zero extent also stands for a sheet that streams no cells, so it doesn't prove that A1
  // exists.
  EXPECT_EQ(empty->extent(), (SheetExtent{0, 0, 0, 0}));
}

}  // namespace
}  // namespace gridpack::xlsx
