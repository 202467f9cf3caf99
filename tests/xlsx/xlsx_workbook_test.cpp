// Workbook-level reading: the package relationships, the sheet list, the
// shared strings and styles, and which parts may be missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xlsx/xlsx_book.hpp"

namespace gridpack::xlsx {
namespace {

using test_support::ZipMember;
using test_support::Book;
using test_support::book_members;
using test_support::build_book;
using test_support::sheet_xml;
using test_support::sst_xml;

using Lines = std::vector<std::string>;

// Returns a reference into the vector, so a caller may edit the part in place, but must not keep
// it past an insertion or erasure. If no name matches, the test is marked failed and a static
// string is returned, which gives the caller something valid to write to.
std::string& member(std::vector<ZipMember>& members, const std::string& name) {
  for (ZipMember& m : members) {
    if (m.name == name) return m.content;
  }
  ADD_FAILURE() << "no member " << name;
  static std::string none;
  return none;
}

// Unlike member(), this ignores a name that matches nothing, so a misspelt name leaves the package
// whole and reports nothing.
void erase_member(std::vector<ZipMember>& members, const std::string& name) {
  std::erase_if(members, [&](const ZipMember& m) { return m.name == name; });
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // matched again. `from` must not be empty: an empty string is found at every position and the
  // loop would not end. Text without a match stays as it is, with no failure reported.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A sheet that cannot be opened becomes one "SHEET ERROR" line, so the comparison in the caller
// fails and prints the error chain, and the empty result is not dereferenced.
Lines stream_sheet(const XlsxWorkbook& workbook, const std::string& name) {
  Result<XlsxSheetStream> stream = workbook.open_sheet(name);
  if (!stream) return {"SHEET ERROR " + stream.error().chain()};
  return test_support::stream_lines(*stream);
}

const std::string kOneCell = sheet_xml("<row><c><v>1</v></c></row>");

TEST(XlsxWorkbook, ListsSheetsInDeclarationOrderAndOpensByExactName) {
  Book book;
  // "Zeta" stands before "alpha" so that sorted names would be noticed. The last name is written
  // as XML, with &amp;, and is expected back decoded as "M & N".
  book.sheets = {{"Zeta", sheet_xml("<row><c><v>1</v></c></row>")},
                 {"alpha", sheet_xml("<row><c><v>2</v></c></row>")},
                 {"Chart", "<chartsheet/>", "chartsheet"},
                 {"M &amp; N", sheet_xml("<row><c><v>3</v></c></row>")}};
  const std::string bytes = build_book(book);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  ASSERT_TRUE(workbook) << workbook.error().chain();
  EXPECT_EQ(workbook->sheet_names(), (std::vector<std::string>{"Zeta", "alpha", "Chart", "M & N"}));
  // A stream line reads "row,column kind value", counted from zero.
  EXPECT_EQ(stream_sheet(*workbook, "alpha"), Lines{"0,0 float 2"});
  EXPECT_EQ(stream_sheet(*workbook, "M & N"), Lines{"0,0 float 3"});
  // Another letter case, a trailing space, an empty name and an absent one must each be refused:
  // names are neither folded nor trimmed.
  for (const char* name : {"zeta", "Zeta ", "", "Missing"}) {
    EXPECT_FALSE(workbook->open_sheet(name)) << name;
  }
  // Listed, but not a worksheet.
  EXPECT_FALSE(workbook->open_sheet("Chart"));

  // Streams read from the workbook's tables, which stay put when it moves.
  Result<XlsxSheetStream> stream = workbook->open_sheet("Zeta");
  ASSERT_TRUE(stream);
  // The stream is opened before the move and read after it, and `moved` stays in scope until the
  // read is done.
  XlsxWorkbook moved = std::move(*workbook);
  EXPECT_EQ(test_support::stream_lines(*stream), Lines{"0,0 float 1"});
}

TEST(XlsxWorkbook, FollowsRelationshipsWhereverTheyLead) {
  Book book;
  book.sheets = {{"A", kOneCell}, {"B", sheet_xml("<row><c><v>2</v></c></row>")}};
  std::vector<ZipMember> members = book_members(book);
  // The workbook moved to custom/book.xml; one sheet addressed absolutely,
  // one relatively with "..", part names in other letter case.
  replace_all(member(members, "_rels/.rels"), "Target=\"xl/workbook.xml\"", "Target=\"/custom/Book.xml\"");
  for (ZipMember& m : members) {
    if (m.name == "xl/workbook.xml") m.name = "custom/book.xml";
    // A part's relationships lie in a _rels folder beside it, under its own name plus .rels, so
    // this member has to move together with the workbook part.
    if (m.name == "xl/_rels/workbook.xml.rels") m.name = "custom/_rels/book.xml.rels";
    if (m.name == "xl/worksheets/sheet2.xml") m.name = "other/sheet2.xml";
  }
  // Looked up after the loop because member() now finds the part only by its new name.
  std::string& rels = member(members, "custom/_rels/book.xml.rels");
  // A leading slash starts at the package root, so the workbook's folder custom/ plays no role.
  // "Sheet1.xml" still has to find the stored "sheet1.xml".
  replace_all(rels, "Target=\"worksheets/sheet1.xml\"", "Target=\"/xl/worksheets/Sheet1.xml\"");
  // Resolved against custom/: "./" stays there, "../" climbs to the root, "other/./" descends,
  // which gives other/sheet2.xml.
  replace_all(rels, "Target=\"worksheets/sheet2.xml\"", "Target=\"./../other/./sheet2.xml\"");
  const std::string bytes = test_support::build_zip(members);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  ASSERT_TRUE(workbook) << workbook.error().chain();
  EXPECT_EQ(stream_sheet(*workbook, "A"), Lines{"0,0 float 1"});
  EXPECT_EQ(stream_sheet(*workbook, "B"), Lines{"0,0 float 2"});
}

TEST(XlsxWorkbook, ReadsStrictNamespaces) {
  Book book;
  book.sheets = {{"S", sheet_xml("<row><c t=\"s\"><v>0</v></c><c s=\"1\"><v>2</v></c></row>")}};
  book.shared_strings = sst_xml({"<t>strict</t>"});
  // The cell with s="1" takes the second xf, counted from zero. Its format 22 is a built-in date
  // and time format, so the number 2 is reported as a datetime.
  book.styles = "<styleSheet><cellXfs><xf/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";
  book.workbook_pr = "<workbookPr date1904=\"true\"/>";
  std::vector<ZipMember> members = book_members(book);
  // Both namespaces are exchanged in all members, so that relationship types and sheet markup
  // change together.
  for (ZipMember& m : members) {
    replace_all(m.content, "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                "http://purl.oclc.org/ooxml/officeDocument/relationships");
    replace_all(m.content, "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                "http://purl.oclc.org/ooxml/spreadsheetml/main");
  }
  const std::string bytes = test_support::build_zip(members);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  ASSERT_TRUE(workbook) << workbook.error().chain();
  EXPECT_TRUE(workbook->date1904());
  // The value stays the raw serial number 2; the trailing 1904 shows that the workbook's date
  // system travels with the cell.
  EXPECT_EQ(stream_sheet(*workbook, "S"), (Lines{"0,0 shared strict", "0,1 datetime 2 1904"}));
}

TEST(XlsxWorkbook, JoinsRichTextRunsWithoutPhoneticRuns) {
  Book book;
  book.sheets = {{"S", sheet_xml("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c>"
                                 "<c t=\"s\"><v>3</v></c><c t=\"s\"><v>4</v></c></row>")}};
  // Item 1 joins "ri" and "ch " to "rich ", keeping the space and dropping the rPh text. In item 2
  // _x0009_ becomes a tab, while _x005F_ becomes an underscore that is not decoded again with what
  // follows, leaving "_x0041_". The empty item 3 still takes up an index, or item 4 would shift.
  book.shared_strings = sst_xml({"<t>plain</t>",
                                 "<r><rPr><b/><sz val=\"11\"/></rPr><t>ri</t></r><r><t xml:space=\"preserve\">ch </t></r>"
                                 "<rPh sb=\"0\" eb=\"2\"><t>ふりがな</t></rPh><phoneticPr fontId=\"1\"/>",
                                 "<t>tab_x0009_here _x005F_x0041_</t>",
                                 "<t/>",
                                 "<t>&amp;&#x41;</t>"});
  const std::string bytes = build_book(book);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  ASSERT_TRUE(workbook) << workbook.error().chain();
  EXPECT_EQ(stream_sheet(*workbook, "S"), (Lines{"0,0 shared plain", "0,1 shared rich ", "0,2 shared tab\there _x0041_",
                                                 "0,3 shared ", "0,4 shared &A"}));
}

TEST(XlsxWorkbook, ReadsEarlySharedStringItems) {
  Book book;
  book.sheets = {{"S", sheet_xml("<row><c t=\"s\"><v>1</v></c></row>")}};
  // The entries are named sstItem where the other tests have si; index 1 must still count them
  // from zero and give "two".
  book.shared_strings = "<sst><sstItem><t>one</t></sstItem><sstItem><t>two</t></sstItem></sst>";
  const std::string bytes = build_book(book);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  ASSERT_TRUE(workbook) << workbook.error().chain();
  EXPECT_EQ(stream_sheet(*workbook, "S"), Lines{"0,0 shared two"});
}

// The declared entry count only sizes a reservation: a false one, however
// large, neither fails the read nor loses entries.
TEST(XlsxWorkbook, SharedStringCountIsOnlyAHint) {
  // The counts cover the largest 64-bit number, one far above the three real entries, two that are
  // too small, and two that are no numbers.
  for (const char* count : {"18446744073709551615", "99999999999", "1", "0", "x", ""}) {
    Book book;
    book.sheets = {{"S", sheet_xml("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>2</v></c></row>")}};
    // Three entries exceed the counts 1 and 0, so reading index 2 shows that growing past the
    // reservation keeps the later ones.
    book.shared_strings = fmt::format(
        "<sst uniqueCount=\"{}\"><si><t>a</t></si><si><t>bb</t></si><si><t>a longer entry past SSO</t></si></sst>",
        count);
    const std::string bytes = build_book(book);
    Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
    ASSERT_TRUE(workbook) << count << ": " << workbook.error().chain();
    EXPECT_EQ(stream_sheet(*workbook, "S"), (Lines{"0,0 shared a", "0,1 shared a longer entry past SSO"})) << count;
  }
}

TEST(XlsxWorkbook, SharedStringsAndStylesMayBeMissing) {
  Book book;
  book.sheets = {{"S", sheet_xml("<row><c s=\"1\"><v>5</v></c><c t=\"s\"><v>0</v></c></row>")}};
  const std::string bytes = build_book(book);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  ASSERT_TRUE(workbook) << workbook.error().chain();
  const Lines lines = stream_sheet(*workbook, "S");
  // Must stop the test here, since the next checks index both lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "0,0 float 5");
  // Without styles, s="1" falls back to a plain number, but a string index has nothing to stand
  // for. The error comes only while streaming, after the first cell has been delivered.
  EXPECT_TRUE(lines[1].starts_with("ERROR")) << lines[1];
}

TEST(XlsxWorkbook, RefusesDamagedOrMissingStructure) {
  // `apply` is a plain function pointer, so the lambdas in the table must not capture anything.
  struct Damage {
    const char* name;
    void (*apply)(std::vector<ZipMember>&);
  };
  // No row touches the worksheet part, so the refusal has to come from opening the workbook.
  // Removing sharedStrings.xml leaves its relationship in place: a declared part that is absent is
  // an error, whereas the test above declares none and opens.
  const Damage damages[] = {
      {"no package relationships", [](auto& m) { erase_member(m, "_rels/.rels"); }},
      {"no office document relationship",
       [](auto& m) { replace_all(member(m, "_rels/.rels"), "/officeDocument\"", "/other\""); }},
      {"workbook part missing", [](auto& m) { erase_member(m, "xl/workbook.xml"); }},
      {"workbook relationships missing", [](auto& m) { erase_member(m, "xl/_rels/workbook.xml.rels"); }},
      {"workbook part not XML", [](auto& m) { member(m, "xl/workbook.xml") = "<workbook><sheets>"; }},
      {"workbook root wrong", [](auto& m) { member(m, "xl/workbook.xml") = "<worksheet/>"; }},
      {"sheet without a relationship id",
       [](auto& m) { replace_all(member(m, "xl/workbook.xml"), " r:id=\"rId1\"", ""); }},
      {"shared strings malformed", [](auto& m) { member(m, "xl/sharedStrings.xml") = "<sst><si><t>x</si></sst>"; }},
      {"shared strings declared but missing", [](auto& m) { erase_member(m, "xl/sharedStrings.xml"); }},
      {"styles malformed", [](auto& m) { member(m, "xl/styles.xml") = "<styleSheet><cellXfs><xf numFmtId=\"x\"/>"; }},
      {"styles with a bad format id",
       [](auto& m) { member(m, "xl/styles.xml") = "<styleSheet><cellXfs><xf numFmtId=\"-1\"/></cellXfs></styleSheet>"; }},
      {"DOCTYPE in the workbook part",
       [](auto& m) { member(m, "xl/workbook.xml").insert(0, "<!DOCTYPE workbook [<!ENTITY a \"b\">]>"); }},
  };
  // The package is built afresh for each row, so damage does not add up. It includes shared
  // strings and styles because some rows alter or remove those parts.
  for (const Damage& damage : damages) {
    Book book;
    book.sheets = {{"S", kOneCell}};
    book.shared_strings = sst_xml({"<t>x</t>"});
    book.styles = "<styleSheet><cellXfs><xf/></cellXfs></styleSheet>";
    std::vector<ZipMember> members = book_members(book);
    damage.apply(members);
    const std::string bytes = test_support::build_zip(members);
    EXPECT_FALSE(XlsxWorkbook::open_memory(bytes)) << damage.name;
  }
  EXPECT_FALSE(XlsxWorkbook::open_memory("not a zip"));
  EXPECT_FALSE(XlsxWorkbook::open("/nonexistent/book.xlsx"));
}

TEST(XlsxWorkbook, MissingSheetPartFailsOnlyThatSheet) {
  Book book;
  book.sheets = {{"A", kOneCell}, {"B", kOneCell}};
  std::vector<ZipMember> members = book_members(book);
  erase_member(members, "xl/worksheets/sheet2.xml");
  // A relationship id that leads nowhere is tolerated until its sheet is opened, whereas a sheet
  // with no r:id at all already makes the workbook refuse to open.
  replace_all(member(members, "xl/workbook.xml"), "r:id=\"rId1\"", "r:id=\"rId9\"");
  const std::string bytes = test_support::build_zip(members);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  ASSERT_TRUE(workbook) << workbook.error().chain();
  EXPECT_FALSE(workbook->open_sheet("A"));  // Its r:id resolves to nothing.
  EXPECT_FALSE(workbook->open_sheet("B"));  // Its part is gone.
}

}  // namespace
}  // namespace gridpack::xlsx
