// The cells a worksheet part yields, one small sheet per case.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "xlsx/xlsx_book.hpp"

namespace gridpack::xlsx {
namespace {

using test_support::Book;
using test_support::build_book;
using test_support::sheet_xml;
using test_support::sst_xml;

using Lines = std::vector<std::string>;

// The stream's lines with error wording dropped: a read error is "ERROR".
Lines read_sheet(const std::string& xml, const std::string& workbook_pr = "") {
  // Each call builds a whole one-sheet package, so the XML passes through the same open and
  // relationship lookup as a file would. Only the sheet part and the workbookPr element vary
  // between calls.
  Book book;
  book.sheets.push_back({"S", xml});
  // Two entries make 0 and 1 the valid shared indexes. The cases use 2 as the first index past the
  // table, and "shared first" shows where an unreadable index was taken as 0.
  book.shared_strings = sst_xml({"<t>first</t>", "<t>second</t>"});
  // These styles give meaning to the s attribute in the cases: s="1" is a date, s="2" a duration
  // and s="3" a plain number. An index such as 99 lies past the four formats, and its cell stays a
  // float.
  book.styles = test_support::kTestStyles;
  book.workbook_pr = workbook_pr;
  // The bytes sit in a named local declared before the workbook and the stream, so they are
  // destroyed after both. Passing the temporary straight to open_memory would end its life at that
  // statement.
  const std::string bytes = build_book(book);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  if (!workbook) return {"OPEN ERROR " + workbook.error().chain()};
  Result<XlsxSheetStream> stream = workbook->open_sheet("S");
  if (!stream) return {"SHEET ERROR"};
  Lines lines = test_support::stream_lines(*stream);
  // Only the last line can be an error, because stream_lines returns right after adding one. Cell
  // lines start with a row number, so cell text that happens to read "ERROR" is not mistaken for a
  // failure. Cells delivered before the error stay in the list and are compared too.
  if (!lines.empty() && lines.back().starts_with("ERROR")) lines.back() = "ERROR";
  return lines;
}

// The rows string goes inside sheetData, and expected lists the lines in stream order. An "ERROR"
// line can only come last, so an error case also fixes which cells arrive before the failure.
struct CellCase {
  const char* name;
  std::string rows;
  Lines expected;
};

// The type attribute decides how strict a value is. Without t, "abc" falls back to text, while
// t="n" makes the same value an error. Unreadable shared indexes such as "x" and "-1" read as
// entry 0, but a number past the table fails. Rows without r follow the previous row, and cells
// without r follow the previous cell: after E2 (column 4) comes column 5, and after row r="7"
// (index 6) comes index 7. A cell's own r doesn't move its row: after B9 inside row 3, the next
// cell is at 2,2.
const CellCase kCellCases[] = {
    {"every type",
     "<row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\" t=\"n\"><v>2</v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
     "<c r=\"D1\" t=\"str\"><v>x</v></c><c r=\"E1\" t=\"b\"><v>0</v></c><c r=\"F1\" t=\"b\"><v>1</v></c>"
     "<c r=\"G1\" t=\"e\"><v>#N/A</v></c><c r=\"H1\" t=\"d\"><v>2023-03-15T12:00:00</v></c>"
     "<c r=\"I1\" t=\"inlineStr\"><is><t>in</t></is></c></row>",
     {"0,0 float 1.5", "0,1 float 2", "0,2 shared second", "0,3 text x", "0,4 bool false", "0,5 bool true",
      "0,6 error NA", "0,7 isodate 2023-03-15T12:00:00", "0,8 text in"}},
    {"error texts",
     "<row><c t=\"e\"><v>#DIV/0!</v></c><c t=\"e\"><v>#N/A</v></c><c t=\"e\"><v>#NAME?</v></c>"
     "<c t=\"e\"><v>#NULL!</v></c><c t=\"e\"><v>#NUM!</v></c><c t=\"e\"><v>#REF!</v></c>"
     "<c t=\"e\"><v>#VALUE!</v></c></row>",
     {"0,0 error Div0", "0,1 error NA", "0,2 error Name", "0,3 error Null", "0,4 error Num", "0,5 error Ref",
      "0,6 error Value"}},
    {"unknown error text", "<row><c t=\"e\"><v>#SPILL!</v></c></row>", {"ERROR"}},
    {"unknown type", "<row><c t=\"x\"><v>1</v></c></row>", {"ERROR"}},
    {"inlineStr type with a value child: the value is its text",
     "<row><c t=\"inlineStr\"><v>1</v></c><c t=\"inlineStr\"><v>a&amp;_x0042_</v></c>"
     "<c t=\"inlineStr\"><v/></c><c t=\"inlineStr\"><is><t>is wins</t></is><v>v</v></c></row>",
     {"0,0 text 1", "0,1 text a&B", "0,2 text ", "0,3 text is wins"}},
    {"unknown type without a value is empty", "<row><c t=\"x\"/></row>", {"0,0 empty "}},
    {"boolean is false only for 0", "<row><c t=\"b\"><v>false</v></c><c t=\"b\"><v></v></c></row>",
     {"0,0 bool true", "0,1 bool true"}},
    {"untyped text stays text", "<row><c><v>abc</v></c><c><v>007x</v></c><c><v> 1</v></c><c><v>0x10</v></c></row>",
     {"0,0 text abc", "0,1 text 007x", "0,2 text  1", "0,3 text 0x10"}},
    {"number forms",
     "<row><c><v>+1</v></c><c><v>1e3</v></c><c><v>-2.5E-1</v></c><c><v>.5</v></c><c><v>1.</v></c>"
     "<c><v>INF</v></c><c><v>-Infinity</v></c><c><v>nan</v></c><c><v>1e400</v></c><c><v>-1e-400</v></c>"
     "<c><v>0.1</v></c><c><v>-0</v></c></row>",
     {"0,0 float 1", "0,1 float 1000", "0,2 float -0.25", "0,3 float 0.5", "0,4 float 1", "0,5 float inf",
      "0,6 float -inf", "0,7 float NaN", "0,8 float inf", "0,9 float -0", "0,10 float 0.1", "0,11 float -0"}},
    {"not numbers", "<row><c><v>1e</v></c><c><v>.</v></c><c><v>nan(1)</v></c><c><v>1,5</v></c><c><v>--1</v></c></row>",
     {"0,0 text 1e", "0,1 text .", "0,2 text nan(1)", "0,3 text 1,5", "0,4 text --1"}},
    {"n with an empty value", "<row><c t=\"n\"><v></v></c><c t=\"n\"><v/></c></row>", {"0,0 empty ", "0,1 empty "}},
    {"n that is not a number", "<row><c t=\"n\"><v>abc</v></c></row>", {"ERROR"}},
    {"shared index that is not a number reads 0",
     "<row><c t=\"s\"><v>x</v></c><c t=\"s\"><v>-1</v></c></row>", {"0,0 shared first", "0,1 shared first"}},
    {"empty shared index is an empty cell",
     "<row><c t=\"s\"><v></v></c><c t=\"s\"><v/></c><c s=\"1\" t=\"s\"><f>A1</f><v/></c>"
     "<c t=\"s\"><v>1</v></c></row>",
     {"0,0 empty ", "0,1 empty ", "0,2 empty ", "0,3 shared second"}},
    {"shared index past the table", "<row><c t=\"s\"><v>2</v></c></row>", {"ERROR"}},
    {"huge shared index", "<row><c t=\"s\"><v>99999999999999999999999</v></c></row>", {"ERROR"}},
    {"formula skipped, cached value kept",
     "<row><c r=\"A1\"><f>1+2</f><v>3</v></c><c r=\"B1\" t=\"str\"><f t=\"shared\" si=\"0\"/><v>s</v></c>"
     "<c r=\"C1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"D1\"><f>A1</f></c></row>",
     {"0,0 float 3", "0,1 text s", "0,2 error Div0", "0,3 empty "}},
    {"unexpected child of a cell", "<row><c><v>1</v><extLst/></c></row>", {"ERROR"}},
    {"element inside a value", "<row><c><v>1<b/></v></c></row>", {"ERROR"}},
    {"positions counted without r",
     "<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c><c r=\"E2\"><v>4</v></c><c><v>5</v></c></row>"
     "<row r=\"7\"><c><v>6</v></c></row><row><c><v>7</v></c></row>",
     {"0,0 float 1", "0,1 float 2", "1,0 float 3", "1,4 float 4", "1,5 float 5", "6,0 float 6", "7,0 float 7"}},
    {"a cell without r follows a cell of every path",
     "<row r=\"1\"><c r=\"C1\" t=\"s\"><v>1</v></c><c><v>1</v></c>"
     "<c r=\"F1\" t=\"inlineStr\"><is><t>x</t></is></c><c><v>2</v></c>"
     "<c r=\"H1\" t=\"inlineStr\"><is><r><t>y</t></r></is></c><c><v>3</v></c>"
     "<c r=\"MWLQKWU1\"><v>4</v></c><c><v>5</v></c></row>",
     {"0,2 shared second", "0,3 float 1", "0,5 text x", "0,6 float 2", "0,7 text y", "0,8 float 3",
      "0,4294967294 float 4", "ERROR"}},
    {"cell r wins over its row's r", "<row r=\"3\"><c r=\"B9\"><v>1</v></c><c><v>2</v></c></row>",
     {"8,1 float 1", "2,2 float 2"}},
    {"styled empty cells delivered", "<row r=\"2\"><c r=\"B2\" s=\"1\"/><c r=\"C2\" s=\"0\"></c></row>",
     {"1,1 empty ", "1,2 empty "}},
    {"empty rows deliver nothing", "<row r=\"1\"/><row r=\"2\" spans=\"1:3\"></row>", {}},
    {"date and duration styles",
     "<row><c s=\"1\"><v>45000.5</v></c><c s=\"2\"><v>1.25</v></c><c s=\"3\"><v>2</v></c>"
     "<c s=\"99\"><v>3</v></c><c s=\"x\"><v>4</v></c><c s=\"1\" t=\"n\"><v>5</v></c><c s=\"1\"><v>abc</v></c></row>",
     {"0,0 datetime 45000.5", "0,1 datetime 1.25 duration", "0,2 float 2", "0,3 float 3", "0,4 float 4",
      "0,5 datetime 5", "0,6 text abc"}},
    {"inline rich text without phonetic runs",
     "<row><c t=\"inlineStr\"><is><r><rPr><b/></rPr><t>a</t></r><r><t xml:space=\"preserve\"> b</t></r>"
     "<rPh sb=\"0\" eb=\"1\"><t>x</t></rPh><phoneticPr fontId=\"1\"/></is></c>"
     "<c t=\"inlineStr\"><is/></c><c t=\"s\"><is><t>wins</t></is><v>0</v></c></row>",
     {"0,0 text a b", "0,1 empty ", "0,2 text wins"}},
    {"escapes decoded",
     "<row><c t=\"str\"><v>a_x000D_b</v></c><c t=\"inlineStr\"><is><t>_x005F_x0041_</t></is></c>"
     "<c><v>_xD83D__xDE00_</v></c><c><v>_xD800_</v></c><c><v>_x41_ _x004G_ _X0041_ _x0041</v></c>"
     "<c t=\"d\"><v>_x0041_</v></c></row>",
     {"0,0 text a\rb", "0,1 text _x0041_", "0,2 text \xF0\x9F\x98\x80", "0,3 text \xEF\xBF\xBD",
      "0,4 text _x41_ _x004G_ _X0041_ _x0041", "0,5 isodate _x0041_"}},
    {"references and entities in values", "<row><c t=\"str\"><v>&lt;&#x41;&amp;</v></c><c><v><![CDATA[1]]>2</v></c></row>",
     {"0,0 text <A&", "0,1 float 12"}},
    {"largest positions", "<row><c r=\"A4294967295\"><v>1</v></c><c r=\"MWLQKWU1\"><v>2</v></c></row>",
     {"4294967294,0 float 1", "0,4294967294 float 2"}},
    {"column letters in either case",
     "<row r=\"1\"><c r=\"a1\"><v>1</v></c><c r=\"b1\" t=\"inlineStr\"><is><t>x</t></is></c>"
     "<c r=\"aB1\"><v>3</v></c><c r=\"xfd1\"><v>4</v></c><c r=\"mwlqkwu2\"><v>5</v></c></row>",
     {"0,0 float 1", "0,1 text x", "0,27 float 3", "0,16383 float 4", "1,4294967294 float 5"}},
};

// sheet_xml declares the dimension A1 by default, yet many cases expect cells far outside it. The
// table therefore also checks that a declared dimension doesn't filter what the stream delivers.
TEST(XlsxSheetStream, DeliversCellsByTypeAndPosition) {
  for (const CellCase& c : kCellCases) {
    EXPECT_EQ(read_sheet(sheet_xml(c.rows)), c.expected) << c.name;
  }
}

// The expected list is exactly one "ERROR" line, so the sheet must open and the failure must come
// from reading the cell. A failure in open_sheet would give "SHEET ERROR" and not match.
TEST(XlsxSheetStream, RefusesMalformedPositions) {
  // The limits sit one past the accepted ones: column MWLQKWU (index 4294967294) is read in the
  // cases above and MWLQKWV is refused, as row 4294967295 is read and 4294967296 refused. The long
  // run of letters would overflow a 32-bit column number. An empty r is an error, unlike an absent
  // one, which makes the position be counted.
  for (const char* ref : {"a$1", "$A$1", "A$1", "A0", "a0", "a", "mwlqkwv1", "A", "1", "A1B", "", " A1", "A01",
                          "MWLQKWV1", "A4294967296",
                          "AAAAAAAAAAAA1"}) {
    // The row has no r here, so the cell reference is the only thing that can fail.
    EXPECT_EQ(read_sheet(sheet_xml(fmt::format("<row><c r=\"{}\"><v>1</v></c></row>", ref))), Lines{"ERROR"}) << ref;
  }
  // Row numbers start at 1, so "0" is refused, and 4294967296 is the first number past the largest
  // accepted row. As with cells, an empty r doesn't count as a missing one.
  for (const char* row : {"0", "-1", "x", "4294967296", ""}) {
    EXPECT_EQ(read_sheet(sheet_xml(fmt::format("<row r=\"{}\"><c><v>1</v></c></row>", row))), Lines{"ERROR"}) << row;
  }
}

TEST(XlsxSheetStream, ReadErrorsEndTheStream) {
  const std::string whole = sheet_xml("<row><c><v>1</v></c><c><v>2</v></c></row>");
  // The text is cut just before the second cell, so the first cell is complete while row,
  // sheetData and worksheet are left open. The first cell must still be delivered ahead of the
  // error.
  const std::string cut = whole.substr(0, whole.find("<c><v>2"));
  EXPECT_EQ(read_sheet(cut), (Lines{"0,0 float 1", "ERROR"}));
  // The second cell's value is well formed, but its closing tag doesn't match. The cell is not
  // delivered, so a value read in full is still dropped when its element fails to close.
  EXPECT_EQ(read_sheet(sheet_xml("<row><c><v>1</v></c><c><v>2</v></b></row>")), (Lines{"0,0 float 1", "ERROR"}));
}

// Style s="1" is needed because cell_line prints the 1904 mark only for date_time cells. The
// serial itself must come through unshifted: 44927 stays 44927 and only gains the mark. Both "1"
// and "true" switch the mark on, and "0" leaves it off.
TEST(XlsxSheetStream, MarksSerialsOfA1904Workbook) {
  EXPECT_EQ(read_sheet(sheet_xml("<row><c s=\"1\"><v>44927</v></c></row>"), "<workbookPr date1904=\"1\"/>"),
            Lines{"0,0 datetime 44927 1904"});
  EXPECT_EQ(read_sheet(sheet_xml("<row><c s=\"1\"><v>1</v></c></row>"), "<workbookPr date1904=\"true\"/>"),
            Lines{"0,0 datetime 1 1904"});
  EXPECT_EQ(read_sheet(sheet_xml("<row><c s=\"1\"><v>1</v></c></row>"), "<workbookPr date1904=\"0\"/>"),
            Lines{"0,0 datetime 1"});
}

// Element names must match with a prefix as they do without one. The row's own number is written
// x:r="1", but the expected index 0 is also what counting gives, so the case doesn't depend on
// that attribute being read. B1 sets column 1 and the cell after it is counted to column 2,
// outside the declared A1:B1.
TEST(XlsxSheetStream, ReadsPrefixedElements) {
  const std::string xml =
      "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<x:dimension ref=\"A1:B1\"/><x:sheetData><x:row x:r=\"1\"><x:c r=\"B1\" t=\"s\"><x:v>0</x:v></x:c>"
      "<x:c t=\"inlineStr\"><x:is><x:t>i</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>";
  EXPECT_EQ(read_sheet(xml), (Lines{"0,1 shared first", "0,2 text i"}));
}

// Here xml is the complete sheet part, not only its rows, so a case can leave out sheetData,
// change the root element or hold something that isn't XML.
struct ExtentCase {
  const char* name;
  std::string xml;
  std::optional<SheetExtent> expected;  // nullopt: opening the sheet fails.
};

// Cells at B2 and D4: the extent measured for a sheet whose dimension
// tells nothing.
const std::string kCellsB2ToD4 = "<row r=\"2\"><c r=\"B2\"><v>1</v></c></row><row r=\"4\"><c r=\"D4\"><v>2</v></c></row>";
// In the order first row, first column, last row, last column, B2 gives 1,1 and D4 gives 3,3.
constexpr SheetExtent kB2ToD4{1, 1, 3, 3};

// A readable dimension is taken as it stands, even when cells lie outside it: A1:C10 wins although
// D4 holds a value. Letters count in base 26 from A = 1, so AB is 26 + 2 = 28, index 27, and
// "b2:Ab30" gives 1,1 to 29,27. Reversed corners are not swapped but treated as unreadable, which
// leads to measuring. A missing sheetData fails the opening even when the dimension is fine.
TEST(XlsxSheetStream, TakesTheExtentFromTheDimension) {
  const ExtentCase cases[] = {
      {"range", sheet_xml("", "A1:C10"), SheetExtent{0, 0, 9, 2}},
      {"single cell", sheet_xml("", "B2"), SheetExtent{1, 1, 1, 1}},
      {"offset range", sheet_xml("", "E5:XFD1048576"), SheetExtent{4, 4, 1048575, 16383}},
      {"declared range wins over the cells", sheet_xml(kCellsB2ToD4, "A1:C10"), SheetExtent{0, 0, 9, 2}},
      {"no dimension: measured from the cells", sheet_xml("<row r=\"5\"><c r=\"E5\"><v>1</v></c></row>", ""),
       SheetExtent{4, 4, 4, 4}},
      {"lower case", sheet_xml("", "a1:c3"), SheetExtent{0, 0, 2, 2}},
      {"mixed case", sheet_xml("", "b2:Ab30"), SheetExtent{1, 1, 29, 27}},
      {"no dimension: measured from lower-case cells",
       sheet_xml("<row r=\"5\"><c r=\"e5\"><v>1</v></c><c r=\"aA6\"><v>2</v></c></row>", ""),
       SheetExtent{4, 4, 5, 26}},
      // A dimension that cannot be read says nothing: measured from the cells.
      {"rows only, as LibreOffice writes", sheet_xml(kCellsB2ToD4, "1:4"), kB2ToD4},
      {"columns only", sheet_xml(kCellsB2ToD4, "A:C"), kB2ToD4},
      {"three parts", sheet_xml(kCellsB2ToD4, "A1:B2:C3"), kB2ToD4},
      {"last before first", sheet_xml(kCellsB2ToD4, "C3:A1"), kB2ToD4},
      {"last column before first", sheet_xml(kCellsB2ToD4, "C1:A3"), kB2ToD4},
      {"lower case, last column before first", sheet_xml(kCellsB2ToD4, "c1:a3"), kB2ToD4},
      {"absolute", sheet_xml(kCellsB2ToD4, "$A$1:$C$3"), kB2ToD4},
      {"empty ref", sheet_xml(kCellsB2ToD4, ":"), kB2ToD4},
      {"unreadable and without cells", sheet_xml("", "1:4"), SheetExtent{}},
      {"dimension without ref",
       "<worksheet xmlns=\"u\"><dimension/><sheetData>" + kCellsB2ToD4 + "</sheetData></worksheet>", kB2ToD4},
      {"no sheetData", "<worksheet xmlns=\"u\"><dimension ref=\"A1\"/></worksheet>", std::nullopt},
      {"no sheetData, unreadable dimension", "<worksheet xmlns=\"u\"><dimension ref=\"1:4\"/></worksheet>",
       std::nullopt},
      {"sheetData only nested deeper", "<worksheet><x><sheetData/></x></worksheet>", std::nullopt},
      {"chart sheet root", "<chartsheet xmlns=\"u\"><sheetPr/></chartsheet>", std::nullopt},
      {"DOCTYPE", "<!DOCTYPE worksheet [<!ENTITY e \"x\">]><worksheet><sheetData/></worksheet>", std::nullopt},
      {"not XML", "PK\x03\x04 garbage", std::nullopt},
  };
  for (const ExtentCase& c : cases) {
    Book book;
    book.sheets.push_back({"S", c.xml});
    const std::string bytes = build_book(book);
    Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
    // The workbook must open in each case, even when its sheet part isn't XML. The faults in the
    // sheet part are expected from open_sheet, so a failure here would be a different error from
    // the one under test.
    ASSERT_TRUE(workbook) << workbook.error().chain();
    Result<XlsxSheetStream> stream = workbook->open_sheet("S");
    if (!c.expected) {
      EXPECT_FALSE(stream) << c.name;
      continue;
    }
    ASSERT_TRUE(stream) << c.name << ": " << stream.error().chain();
    // The extent is asked for before any cell is read, and the check below still expects the list
    // to start at B2. Neither taking nor measuring the extent may use up cells of the stream.
    EXPECT_EQ(stream->extent(), *c.expected) << c.name;
    // The cells stream as they would under any dimension.
    if (c.xml.find(kCellsB2ToD4) != std::string::npos) {
      EXPECT_EQ(test_support::stream_lines(*stream), (Lines{"1,1 float 1", "3,3 float 2"})) << c.name;
    }
  }
}

// Without a dimension the extent is measured by a pass of its own over the
// part, with the position rules of the stream; the stream's own cells are
// untouched by it, and a value the measure does not read fails only there.
TEST(XlsxSheetStream, MeasuresTheExtentOfASheetWithoutDimension) {
  // The two expectations are separate because measuring and streaming can disagree: a cell with
  // the unknown error text "#SPILL!" still has a position and counts for the extent, while
  // streaming it fails. When expected is nullopt the loop moves on before streaming, so cells is
  // not compared for those cases.
  struct MeasureCase {
    const char* name;
    std::string rows;
    std::optional<SheetExtent> expected;  // nullopt: measuring fails.
    Lines cells;                           // What the stream then delivers.
  } cases[] = {
      {"no cells", "", SheetExtent{}, {}},
      {"empty rows only", "<row r=\"3\"/><row r=\"9\"></row>", SheetExtent{}, {}},
      {"one cell", "<row r=\"4\"><c r=\"B4\"/></row>", SheetExtent{3, 1, 3, 1}, {"3,1 empty "}},
      {"widest row in the middle",
       "<row r=\"2\"><c r=\"C2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"H3\"><v>3</v></c></row>"
       "<row r=\"4\"><c r=\"B4\"><v>4</v></c></row>",
       SheetExtent{1, 0, 3, 7}, {"1,2 float 1", "2,0 float 2", "2,7 float 3", "3,1 float 4"}},
      {"rows and cells without r",
       "<row><c><v>1</v></c><c><v>2</v></c></row><row r=\"7\"><c/><c r=\"D7\"/><c/></row><row><c/></row>",
       SheetExtent{0, 0, 7, 4}, {"0,0 float 1", "0,1 float 2", "6,0 empty ", "6,3 empty ", "6,4 empty ", "7,0 empty "}},
      {"out-of-order rows", "<row r=\"9\"><c r=\"B9\"/></row><row r=\"2\"><c r=\"F2\"/></row>",
       SheetExtent{1, 1, 8, 5}, {"8,1 empty ", "1,5 empty "}},
      {"a bad reference", "<row r=\"1\"><c r=\"A1\"/><c r=\"1A\"/></row>", std::nullopt, {}},
      {"malformed XML", "<row r=\"1\"><c r=\"A1\"></row>", std::nullopt, {}},
      {"a value only the stream reads", "<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#SPILL!</v></c></row>",
       SheetExtent{0, 0, 0, 0}, {"ERROR"}},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    // The empty second argument makes sheet_xml leave out the dimension element altogether. With
    // its default, A1 would be declared and nothing would be measured.
    book.sheets.push_back({"S", sheet_xml(c.rows, "")});
    const std::string bytes = build_book(book);
    Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
    ASSERT_TRUE(workbook) << workbook.error().chain();
    Result<XlsxSheetStream> stream = workbook->open_sheet("S");
    // Opening must succeed even for the malformed rows. The failure belongs to extent(), which is
    // what reads through the rows when no dimension is declared.
    ASSERT_TRUE(stream) << stream.error().chain();
    const Result<SheetExtent> extent = stream->extent();
    if (!c.expected) {
      EXPECT_FALSE(extent);
      continue;
    }
    ASSERT_TRUE(extent) << extent.error().chain();
    // For "rows and cells without r", the first row is index 0 with columns 0 and 1, r="7" is
    // index 6 with columns 0, 3 and 4, and the last row is counted to 7. Together they give 0,0 to
    // 7,4. Rows without cells add nothing, so two empty rows leave the extent at its default.
    EXPECT_EQ(*extent, *c.expected);
    // A second request must give the same answer, so neither a measured extent nor the state
    // behind it may change with the first call.
    EXPECT_EQ(stream->extent(), *c.expected) << "asked again";
    // The cells are read only after both extent calls, so a measuring pass that moved the stream's
    // position would show up as missing lines.
    Lines lines = test_support::stream_lines(*stream);
    if (!lines.empty() && lines.back().starts_with("ERROR")) lines.back() = "ERROR";
    EXPECT_EQ(lines, c.cells);
  }
}

TEST(XlsxSheetStream, EmptySheetDataEndsAtOnce) {
  for (const char* data : {"<sheetData/>", "<sheetData></sheetData>", "<sheetData>\n  </sheetData>"}) {
    // The c element inside mergeCells is bait: a stream that kept looking for cells after
    // sheetData would report it as an empty cell. The three forms cover a self-closed element, an
    // empty pair and a pair holding only whitespace, and each must end without a cell or an error.
    const std::string xml = std::string("<worksheet>") + data + "<mergeCells><c/></mergeCells></worksheet>";
    EXPECT_EQ(read_sheet(xml), Lines{}) << data;
  }
}

}  // namespace
}  // namespace gridpack::xlsx
