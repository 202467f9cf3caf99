// The package walk and sheet choice that both workbook readers share: the
// same workbook, laid out as .xlsx and as .xlsb, must open, list its sheets,
// find a sheet by name and refuse what cannot be streamed alike, with the
// same reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "support/zip_writer.hpp"
#include "workbook/cell_text.hpp"
#include "workbook/sheet_entry.hpp"
#include "xlsb/xlsb_test_parts.hpp"
#include "xlsb/xlsb_workbook.hpp"
#include "xlsx/xlsx_book.hpp"
#include "xlsx/xlsx_workbook.hpp"

namespace gridpack {
namespace {

using test_support::ZipMember;
using Members = std::vector<ZipMember>;

enum class Format { xlsx, xlsb };

void PrintTo(Format format, std::ostream* os) { *os << (format == Format::xlsx ? "xlsx" : "xlsb"); }

struct Sheet {
  std::string name;
  std::string type = "worksheet";  // Last segment of the relationship type.
};

// Declared in this order: sheet i has relationship rId<i+1> and part
// xl/worksheets/sheet<i+1>; every worksheet holds "alpha" in A1.
const std::vector<Sheet> kSheets = {
    {"Data"}, {"Chart", "chartsheet"}, {"Macro", "xlMacrosheet"}, {"Gone"}, {"Lost"},
};

Members xlsx_members() {
  test_support::Book book;
  for (const Sheet& sheet : kSheets) {
    book.sheets.push_back(
        {sheet.name,
         sheet.type == "chartsheet"
             ? "<chartsheet/>"
             : test_support::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
         sheet.type});
  }
  book.shared_strings = test_support::sst_xml({"<t>alpha</t>", "<t>beta</t>"});
  book.styles = "<styleSheet><cellXfs><xf/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  return test_support::book_members(book);
}

Members xlsb_members() {
  using test_support::Payload;
  using test_support::RecordWriter;
  std::vector<test_support::SheetSpec> specs;
  Members parts;
  RecordWriter cells;
  cells.record(xlsb::record::kRowHeader, test_support::row_header(0))
      .record(xlsb::record::kCellSharedString, Payload().cell(0).u32(0));
  RecordWriter chart;
  chart.record(427).record(428);  // A chart sheet's first and last records.
  for (std::size_t i = 0; i < kSheets.size(); ++i) {
    const std::string target = "worksheets/sheet" + std::to_string(i + 1) + ".bin";
    specs.push_back({std::u16string(kSheets[i].name.begin(), kSheets[i].name.end()), "rId" + std::to_string(i + 1),
                     kSheets[i].type, target});
    parts.push_back(
        {"xl/" + target, kSheets[i].type == "chartsheet"
                             ? chart.bytes()
                             : test_support::worksheet(cells, test_support::dimension(0, 0, 0, 0))});
  }
  return test_support::package_members(specs, std::move(parts));
}

// Part names as the format spells them, from a name with "{ext}".
std::string spelled(Format format, std::string name) {
  const std::size_t at = name.find("{ext}");
  if (at != std::string::npos) name.replace(at, 5, format == Format::xlsx ? "xml" : "bin");
  return name;
}

// The text with each format's own extension written as "{ext}", so that one
// expectation serves both formats.
std::string normalised(std::string text) {
  for (const char* ext : {".xml", ".bin"}) {
    for (std::size_t at = text.find(ext); at != std::string::npos; at = text.find(ext, at)) {
      text.replace(at, 4, ".{ext}");
    }
  }
  return text;
}

ZipMember& member(Members& members, const std::string& name) {
  const auto found = std::find_if(members.begin(), members.end(), [&](const ZipMember& m) { return m.name == name; });
  if (found == members.end()) throw std::runtime_error("no member " + name);
  return *found;
}

void erase_member(Members& members, const std::string& name) {
  std::erase_if(members, [&](const ZipMember& m) { return m.name == name; });
}

void replace_in(ZipMember& m, const std::string& from, const std::string& to) {
  const std::size_t at = m.content.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + m.name);
  m.content.replace(at, from.size(), to);
}

// What happens, as one line: "refused: <outermost reason>" when the
// workbook does not open, "sheet refused: <reasons>" when the sheet does
// not, else its first cell as "row,col text".
template <typename Workbook>
std::string outcome(const std::string& bytes, const std::string& sheet) {
  auto workbook = Workbook::open_memory(bytes);
  if (!workbook) return normalised("refused: " + workbook.error().message());
  auto stream = workbook->open_sheet(sheet);
  if (!stream) return normalised("sheet refused: " + stream.error().chain());
  StreamedCell cell;
  auto more = stream->next(cell);
  if (!more) return "read error: " + more.error().chain();
  if (!*more) return "no cells";
  return std::to_string(cell.row) + "," + std::to_string(cell.col) + " " + cell_to_text(cell.value);
}

// The members of the shared workbook in `format`, with the proper damage
// applied; every sheet's part and the shared strings and styles are present.
Members members_of(Format format) {
  Members members = format == Format::xlsx ? xlsx_members() : xlsb_members();
  // "Gone" names a relationship that is not there; "Lost" names a part that is not.
  replace_in(member(members, spelled(format, "xl/_rels/workbook.{ext}.rels")), "Id=\"rId4\"", "Id=\"rId9\"");
  erase_member(members, spelled(format, "xl/worksheets/sheet5.{ext}"));
  return members;
}

// The members of an OpenDocument package: `first` (its mimetype part, when
// given), then its content, styles and manifest.
Members open_document(Members first) {
  first.push_back({"content.xml", "<office:document-content/>"});
  first.push_back({"styles.xml", "<office:document-styles/>"});
  first.push_back({"META-INF/manifest.xml", "<manifest:manifest/>"});
  return first;
}

struct Case {
  const char* name;
  std::string sheet;
  std::function<void(Members&, Format)> damage;  // Applied before zipping; may be empty.
  std::string expected;                          // Extensions written as "{ext}".
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"ExactName", "Data", {}, "0,0 alpha"},
    {"NameInOtherLetterCase", "data", {}, "sheet refused: no sheet named 'data'; the workbook's sheets are 'Data', 'Chart', 'Macro', 'Gone', 'Lost'"},
    {"NameWithTrailingSpace", "Data ", {}, "sheet refused: no sheet named 'Data '; the workbook's sheets are 'Data', 'Chart', 'Macro', 'Gone', 'Lost'"},
    {"EmptyName", "", {}, "sheet refused: no sheet named ''; the workbook's sheets are 'Data', 'Chart', 'Macro', 'Gone', 'Lost'"},
    {"ChartSheet", "Chart", {}, "sheet refused: sheet 'Chart' is a chart sheet"},
    {"MacroSheet", "Macro", {}, "sheet refused: sheet 'Macro' is not a worksheet"},
    {"RelationshipLeadsNowhere", "Gone", {}, "sheet refused: sheet 'Gone' has no part"},
    {"SheetPartMissing", "Lost", {}, "sheet refused: Missing zip part 'xl/worksheets/sheet5.{ext}'"},
    // The workbook part is found only through the package relationships.
    {"NoPackageRelationships", "Data", [](Members& m, Format) { erase_member(m, "_rels/.rels"); },
     "refused: missing relationships part _rels/.rels"},
    // An OpenDocument package, renamed: what it is, not what it lacks.
    {"OpenDocumentSpreadsheet", "Data",
     [](Members& m, Format) { m = open_document({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}); },
     "refused: the file is an OpenDocument spreadsheet (.ods), which is not read: save it as an .xlsx workbook to "
     "convert it"},
    {"OpenDocumentSpreadsheetTemplate", "Data",
     [](Members& m, Format) {
       m = open_document({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet-template\n"}});
     },
     "refused: the file is an OpenDocument spreadsheet (.ods), which is not read: save it as an .xlsx workbook to "
     "convert it"},
    {"OpenDocumentWithoutMimetype", "Data", [](Members& m, Format) { m = open_document({}); },
     "refused: the file is an OpenDocument spreadsheet (.ods), which is not read: save it as an .xlsx workbook to "
     "convert it"},
    {"OpenDocumentText", "Data",
     [](Members& m, Format) { m = open_document({{"mimetype", "application/vnd.oasis.opendocument.text"}}); },
     "refused: the file is an OpenDocument document (application/vnd.oasis.opendocument.text), not a workbook"},
    // Named by its mimetype alone it is not taken for one.
    {"MimetypeOfAnotherKind", "Data",
     [](Members& m, Format) {
       erase_member(m, "_rels/.rels");
       m.insert(m.begin(), ZipMember{"mimetype", "application/epub+zip"});
     },
     "refused: missing relationships part _rels/.rels"},
    {"NoOfficeDocumentRelationship", "Data",
     [](Members& m, Format) { replace_in(member(m, "_rels/.rels"), "/officeDocument\"", "/other\""); },
     "refused: the package has no office document relationship"},
    {"NoWorkbookRelationships", "Data",
     [](Members& m, Format f) { erase_member(m, spelled(f, "xl/_rels/workbook.{ext}.rels")); },
     "refused: missing relationships part xl/_rels/workbook.{ext}.rels"},
    // Shared strings and styles that the workbook declares must be there.
    {"SharedStringsMissing", "Data",
     [](Members& m, Format f) { erase_member(m, spelled(f, "xl/sharedStrings.{ext}")); },
     "refused: damaged part xl/sharedStrings.{ext}"},
    {"StylesMissing", "Data", [](Members& m, Format f) { erase_member(m, spelled(f, "xl/styles.{ext}")); },
     "refused: damaged part xl/styles.{ext}"},
};

class ReaderCoreTest : public ::testing::TestWithParam<std::tuple<Case, Format>> {};

TEST_P(ReaderCoreTest, BothFormatsAgree) {
  const auto& [c, format] = GetParam();
  Members members = members_of(format);
  if (c.damage) c.damage(members, format);
  const std::string bytes = test_support::build_zip(members);
  const std::string got = format == Format::xlsx ? outcome<xlsx::XlsxWorkbook>(bytes, c.sheet)
                                                 : outcome<xlsb::XlsbWorkbook>(bytes, c.sheet);
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderCoreTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Format::xlsx, Format::xlsb)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Format::xlsx ? "_xlsx" : "_xlsb");
                         });

TEST(ReaderCore, BothFormatsListEverySheetInDeclarationOrder) {
  const std::vector<std::string> names = {"Data", "Chart", "Macro", "Gone", "Lost"};
  const std::string xlsx = test_support::build_zip(members_of(Format::xlsx));
  const std::string xlsb = test_support::build_zip(members_of(Format::xlsb));
  auto xlsx_book = xlsx::XlsxWorkbook::open_memory(xlsx);
  auto xlsb_book = xlsb::XlsbWorkbook::open_memory(xlsb);
  ASSERT_TRUE(xlsx_book) << xlsx_book.error().chain();
  ASSERT_TRUE(xlsb_book) << xlsb_book.error().chain();
  EXPECT_EQ(xlsx_book->sheet_names(), names);
  EXPECT_EQ(xlsb_book->sheet_names(), names);
}

// What each reader lists about a sheet: its kind, from the full relationship
// type of its part, and its state, from the workbook's entry for it.
struct KindCase {
  const char* name;      // The sheet's name, and the case's.
  std::string type;      // The full relationship type URI.
  const char* state;     // The .xlsx state attribute, or nullptr for none.
  std::uint32_t hs_state;  // The .xlsb entry's visibility.
  SheetKind kind;
  SheetState expected_state;
};

const std::string kTransitional = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
const std::string kMicrosoft = "http://schemas.microsoft.com/office/2006/relationships/";

const KindCase kKindCases[] = {
    {"Plain", kTransitional + "worksheet", nullptr, 0, SheetKind::worksheet, SheetState::visible},
    {"Shown", kTransitional + "worksheet", "visible", 0, SheetKind::worksheet, SheetState::visible},
    {"Hidden", kTransitional + "worksheet", "hidden", 1, SheetKind::worksheet, SheetState::hidden},
    {"Deep", kTransitional + "worksheet", "veryHidden", 2, SheetKind::worksheet, SheetState::very_hidden},
    {"OddState", kTransitional + "worksheet", "folded", 7, SheetKind::worksheet, SheetState::visible},
    {"Chart", kTransitional + "chartsheet", "hidden", 1, SheetKind::chart_sheet, SheetState::hidden},
    {"Dialog", kTransitional + "dialogsheet", nullptr, 0, SheetKind::dialog_sheet, SheetState::visible},
    {"Macro", kMicrosoft + "xlMacrosheet", "veryHidden", 2, SheetKind::macro_sheet, SheetState::very_hidden},
    {"IntlMacro", kMicrosoft + "xlIntlMacrosheet", nullptr, 0, SheetKind::macro_sheet, SheetState::visible},
    {"StrictSheet", kStrict + "worksheet", nullptr, 0, SheetKind::worksheet, SheetState::visible},
    {"StrictChart", kStrict + "chartsheet", nullptr, 0, SheetKind::chart_sheet, SheetState::visible},
    {"StrictDialog", kStrict + "dialogsheet", nullptr, 0, SheetKind::dialog_sheet, SheetState::visible},
    // A type no sheet kind has, and a chart sheet's segment in a foreign
    // namespace: listed as worksheets, for opening them to say why not.
    {"Unknown", kTransitional + "customXml", nullptr, 0, SheetKind::worksheet, SheetState::visible},
    {"ForeignChart", "http://example.com/relationships/chartsheet", nullptr, 0, SheetKind::worksheet,
     SheetState::visible},
};

// One workbook holding every case's sheet, in table order; sheet i's
// relationship type is written as a placeholder and then replaced by the
// case's full URI.
std::string kinds_workbook(Format format) {
  const auto placeholder = [](std::size_t i) { return "kind-" + std::to_string(i); };
  Members members;
  if (format == Format::xlsx) {
    test_support::Book book;
    for (std::size_t i = 0; i < std::size(kKindCases); ++i) {
      book.sheets.push_back({kKindCases[i].name, test_support::sheet_xml(""), placeholder(i)});
    }
    members = test_support::book_members(book);
    for (const KindCase& c : kKindCases) {
      if (c.state == nullptr) continue;
      replace_in(member(members, "xl/workbook.xml"), "<sheet name=\"" + std::string(c.name) + "\"",
                 "<sheet state=\"" + std::string(c.state) + "\" name=\"" + c.name + "\"");
    }
  } else {
    std::vector<test_support::SheetSpec> specs;
    Members parts;
    for (std::size_t i = 0; i < std::size(kKindCases); ++i) {
      const std::string name = kKindCases[i].name;
      const std::string target = "worksheets/sheet" + std::to_string(i + 1) + ".bin";
      specs.push_back({std::u16string(name.begin(), name.end()), "rId" + std::to_string(i + 1), placeholder(i),
                       target, kKindCases[i].hs_state});
      parts.push_back({"xl/" + target, test_support::worksheet(test_support::RecordWriter(),
                                                               test_support::dimension(0, 0, 0, 0))});
    }
    members = test_support::package_members(specs, std::move(parts));
  }
  for (std::size_t i = 0; i < std::size(kKindCases); ++i) {
    replace_in(member(members, spelled(format, "xl/_rels/workbook.{ext}.rels")),
               "\"" + kTransitional + placeholder(i) + "\"", "\"" + kKindCases[i].type + "\"");
  }
  return test_support::build_zip(members);
}

template <typename Workbook>
std::vector<SheetEntry> listed_sheets(const std::string& bytes) {
  auto workbook = Workbook::open_memory(bytes);
  if (!workbook) throw std::runtime_error(workbook.error().chain());
  return workbook->sheets();
}

class SheetKindTest : public ::testing::TestWithParam<Format> {};

TEST_P(SheetKindTest, EverySheetListedWithItsKindAndState) {
  const Format format = GetParam();
  const std::string bytes = kinds_workbook(format);
  const std::vector<SheetEntry> sheets = format == Format::xlsx ? listed_sheets<xlsx::XlsxWorkbook>(bytes)
                                                                : listed_sheets<xlsb::XlsbWorkbook>(bytes);
  ASSERT_EQ(sheets.size(), std::size(kKindCases));
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const KindCase& c = kKindCases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sheets[i].name, c.name);
    EXPECT_EQ(sheet_kind_word(sheets[i].kind), sheet_kind_word(c.kind));
    EXPECT_EQ(static_cast<int>(sheets[i].state), static_cast<int>(c.expected_state));
  }
}

// Opening a sheet by name refuses what is not a worksheet as it always did,
// whatever the kind the listing gives it.
TEST_P(SheetKindTest, OpeningBySheetNameKeepsItsReasons) {
  const Format format = GetParam();
  const std::string bytes = kinds_workbook(format);
  const auto open = [&](const std::string& name) {
    return format == Format::xlsx ? outcome<xlsx::XlsxWorkbook>(bytes, name) : outcome<xlsb::XlsbWorkbook>(bytes, name);
  };
  EXPECT_EQ(open("Hidden"), "no cells");
  EXPECT_EQ(open("Chart"), "sheet refused: sheet 'Chart' is a chart sheet");
  EXPECT_EQ(open("StrictChart"), "sheet refused: sheet 'StrictChart' is a chart sheet");
  EXPECT_EQ(open("Dialog"), "sheet refused: sheet 'Dialog' is not a worksheet");
  EXPECT_EQ(open("Macro"), "sheet refused: sheet 'Macro' is not a worksheet");
  EXPECT_EQ(open("Unknown"), "sheet refused: sheet 'Unknown' is not a worksheet");
}

INSTANTIATE_TEST_SUITE_P(Formats, SheetKindTest, ::testing::Values(Format::xlsx, Format::xlsb),
                         [](const auto& info) { return std::string(info.param == Format::xlsx ? "xlsx" : "xlsb"); });

TEST(SheetKindWord, EachKindHasItsWord) {
  const std::pair<SheetKind, const char*> words[] = {
      {SheetKind::worksheet, "worksheet"},
      {SheetKind::chart_sheet, "chart sheet"},
      {SheetKind::dialog_sheet, "dialog sheet"},
      {SheetKind::macro_sheet, "macro sheet"},
  };
  for (const auto& [kind, word] : words) EXPECT_EQ(sheet_kind_word(kind), word);
}

}  // namespace
}  // namespace gridpack
