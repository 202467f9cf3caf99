/*
 * Tests the binary workbook reader on small packages built in memory, and on real files from the
 * shared corpus. The helpers write the sheet and workbook parts as raw records and zip them; a
 * test then opens the package, opens a sheet by name and pulls cells from the stream until it ends
 * or fails. Opening the workbook and opening a sheet are separate steps, and several tests pin
 * down which of the two must refuse a given defect. Expected cells are mostly compared as "row,col
 * text" strings, so a mismatch prints readably.
 */
#include "xlsb/xlsb_workbook.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/requirements.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "workbook/cell_text.hpp"
#include "xlsb/xlsb_test_parts.hpp"

namespace gridpack::xlsb {
namespace {

using test_support::build_zip;
using test_support::ZipMember;
using test_support::Payload;
using test_support::RecordWriter;
using test_support::row_header;
using test_support::worksheet;
using test_support::kRelBase;
using test_support::relationship;
using test_support::relationships;
using test_support::SheetSpec;
using test_support::workbook_part;

// A complete package: the sheets of `sheets`, parts given by `parts`
// (name, content), shared strings "alpha", "beta" and cell format 1 a date.
std::string package(const std::vector<SheetSpec>& sheets, std::vector<ZipMember> parts, bool date1904 = false) {
  return build_zip(test_support::package_members(sheets, std::move(parts), date1904));
}

// A package of the workbook part `workbook_bin` alone, with the package
// relationship that leads to it and no workbook relationships.
std::string bare_workbook(std::string workbook_bin) {
  // The workbook's relationship part is present but empty, so the sheet list can be read while a
  // relationship id in it leads nowhere.
  return build_zip({{"_rels/.rels", relationships(relationship("rId1", std::string(kRelBase) + "officeDocument",
                                                               "xl/workbook.bin"))},
                    {"xl/workbook.bin", std::move(workbook_bin)},
                    {"xl/_rels/workbook.bin.rels", relationships("")}});
}

// A sheet of two cells in row 0: a shared string at `col`, then the number 45000.5 in the next
// column with cell format 1, the date format of `package`. For example, sheet_with(3, 1) streams
// as "0,3 beta" and "0,4 45000.5".
std::string sheet_with(std::uint32_t col, std::uint32_t shared_index) {
  RecordWriter cells;
  cells.record(record::kRowHeader, row_header(0))
      .record(record::kCellSharedString, Payload().cell(col).u32(shared_index))
      .record(record::kCellReal, Payload().cell(col + 1, 1).f64(45000.5));
  return worksheet(cells);
}

// "row,col text" for every cell, or "error: ..." after the cells read.
std::vector<std::string> stream_texts(const XlsbWorkbook& book, std::string_view name) {
  std::vector<std::string> out;
  auto stream = book.open_sheet(name);
  // A refused sheet becomes a one-entry list, so the caller's comparison fails with the message in
  // view instead of reading an absent stream.
  if (!stream) return {"open: " + stream.error().message()};
  StreamedCell cell;
  while (true) {
    // `next` has three outcomes: an error, false at the end of the sheet, or true with `cell`
    // filled. The error must be ruled out before `*more` is read.
    auto more = stream->next(cell);
    if (!more) {
      out.push_back("error: " + more.error().message());
      return out;
    }
    if (!*more) return out;
    out.push_back(std::to_string(cell.row) + "," + std::to_string(cell.col) + " " + cell_to_text(cell.value));
  }
}

// Declaration order is the reverse of both the relationship ids and the part numbers, so sorting
// by either would show. The first target is relative to the workbook's folder. The second is
// absolute and must be normalised: "." is dropped and "sub/.." cancels out, leaving
// xl/worksheets/sheet1.bin.
const std::vector<SheetSpec> kTwoSheets = {
    {u"Zeta", "rId2", "worksheet", "worksheets/sheet2.bin"},
    {u"\u00c4rger", "rId1", "worksheet", "/xl/worksheets/./sub/../sheet1.bin"},
};

TEST(XlsbWorkbookTest, ListsSheetsInDeclarationOrderAndStreamsEach) {
  // The two parts differ in column and in string index, so sheets joined to the wrong part give
  // different texts.
  const std::string bytes = package(kTwoSheets, {{"xl/worksheets/sheet1.bin", sheet_with(0, 0)},
                                                 {"xl/worksheets/sheet2.bin", sheet_with(3, 1)}});
  auto book = XlsbWorkbook::open_memory(bytes);
  ASSERT_TRUE(book.has_value()) << book.error().chain();
  EXPECT_EQ(book->sheet_names(), (std::vector<std::string>{"Zeta", "\u00c4rger"}));
  // The date cell's text is its stored serial number, 45000.5, not a formatted date.
  EXPECT_EQ(stream_texts(*book, "Zeta"), (std::vector<std::string>{"0,3 beta", "0,4 45000.5"}));
  EXPECT_EQ(stream_texts(*book, "\u00c4rger"), (std::vector<std::string>{"0,0 alpha", "0,1 45000.5"}));
}

TEST(XlsbWorkbookTest, StylesAndDateSystemReachTheCells) {
  const std::string bytes = package(kTwoSheets, {{"xl/worksheets/sheet1.bin", sheet_with(0, 0)},
                                                 {"xl/worksheets/sheet2.bin", sheet_with(3, 1)}},
                                    /*date1904=*/true);
  auto book = XlsbWorkbook::open_memory(bytes);
  ASSERT_TRUE(book.has_value()) << book.error().chain();
  // Streams keep working after the workbook object itself has moved.
  XlsbWorkbook moved = std::move(*book);
  auto stream = moved.open_sheet("Zeta");
  ASSERT_TRUE(stream.has_value()) << stream.error().chain();
  // The stream was opened from `moved` before this second move, so the reads below also cover a
  // stream whose workbook object has since changed address.
  XlsbWorkbook moved_again = std::move(moved);
  StreamedCell cell;
  ASSERT_TRUE(stream->next(cell).value());
  EXPECT_EQ(cell.value.kind, CellKind::shared_text);
  EXPECT_EQ(cell.value.shared, "beta");
  ASSERT_TRUE(stream->next(cell).value());
  // The record itself holds a plain number; only its cell format makes it a date. The workbook's
  // 1904 flag must arrive with the value, since the same serial number names a different day in
  // each date system.
  EXPECT_EQ(cell.value.kind, CellKind::date_time);
  EXPECT_TRUE(cell.value.date1904);
  EXPECT_FALSE(stream->next(cell).value());
}

TEST(XlsbWorkbookTest, OpensFromAPath) {
  test_support::TempDir dir;
  const std::string path = dir.write_file(
      "book.xlsb", package(kTwoSheets, {{"xl/worksheets/sheet1.bin", sheet_with(0, 0)},
                                        {"xl/worksheets/sheet2.bin", sheet_with(3, 1)}}));
  auto book = XlsbWorkbook::open(path);
  ASSERT_TRUE(book.has_value()) << book.error().chain();
  EXPECT_EQ(stream_texts(*book, "Zeta").size(), 2u);
  // A missing file is reported through the result, like any other failure to open.
  EXPECT_FALSE(XlsbWorkbook::open(dir.path("missing.xlsb")).has_value());
}

TEST(XlsbWorkbookTest, RefusesSheetsThatCannotBeStreamed) {
  const std::vector<SheetSpec> sheets = {
      {u"Data", "rId1", "worksheet", "worksheets/sheet1.bin"},
      {u"Chart", "rId2", "chartsheet", "chartsheets/sheet1.bin"},
      {u"Macro", "rId3", "xlMacrosheet", "macrosheets/sheet1.bin"},
      {u"NoRelationship", "", "worksheet", ""},
      {u"NoPart", "rId5", "worksheet", "worksheets/absent.bin"},
  };
  RecordWriter chart;
  chart.record(427).record(428);
  // The chart and macro parts do exist, and the macro part holds the very cells that stream for
  // "Data", so its refusal must come from the relationship type. For "NoPart" the relationship
  // exists but its target is not in the archive.
  const std::string bytes = package(sheets, {{"xl/worksheets/sheet1.bin", sheet_with(0, 0)},
                                             {"xl/chartsheets/sheet1.bin", chart.bytes()},
                                             {"xl/macrosheets/sheet1.bin", sheet_with(0, 0)}});
  auto book = XlsbWorkbook::open_memory(bytes);
  ASSERT_TRUE(book.has_value()) << book.error().chain();
  // Sheets that cannot be streamed are still listed; they neither fail the open nor vanish from
  // the names.
  EXPECT_EQ(book->sheet_names().size(), 5u);
  EXPECT_TRUE(book->open_sheet("Data").has_value());
  // "data" and "Data " check that names match exactly, with no case folding or trimming.
  for (const char* name : {"data", "Data ", "Chart", "Macro", "NoRelationship", "NoPart", ""}) {
    EXPECT_FALSE(book->open_sheet(name).has_value()) << name;
  }
}

TEST(XlsbWorkbookTest, RefusesPackagesThatAreNotBinaryWorkbooks) {
  const std::string good = package(kTwoSheets, {});
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The defects sit at successive stages of opening: the archive, the package relationships, then
  // the workbook part. The damaged sheet entry ends after three 32-bit values, too short for its
  // strings with or without the four extra bytes some writers add. In the last case a well-formed
  // workbook part sits at its usual path, but nothing points to it, and the path alone must not be
  // enough.
  const std::vector<Case> cases = {
      {"not a zip", "PK\x03\x04 certainly not an archive"},
      {"empty archive", build_zip({})},
      {"xml workbook",
       build_zip({{"_rels/.rels",
                   relationships(relationship("rId1", std::string(kRelBase) + "officeDocument", "xl/workbook.xml"))},
                  {"xl/workbook.xml", "<workbook/>"}})},
      {"damaged relationships", build_zip({{"_rels/.rels", "<Relationships><Relationship"}})},
      {"damaged workbook part", bare_workbook(RecordWriter().record_with_size(record::kSheetEntry, 50, "ab").bytes())},
      {"damaged sheet entry",
       bare_workbook(RecordWriter().record(record::kSheetEntry, Payload().u32(0).u32(1).u32(9)).bytes())},
      {"no package relationships", build_zip({{"xl/workbook.bin", workbook_part({{u"Only", "", "", ""}}, false)}})},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(XlsbWorkbook::open_memory(c.bytes).has_value()) << c.name;
  }
}

TEST(XlsbWorkbookTest, SheetWithoutRelationshipIsListedButNotStreamed) {
  const std::string bytes = bare_workbook(workbook_part({{u"Only", "", "", ""}}, false));
  auto book = XlsbWorkbook::open_memory(bytes);
  // Opening needs only the sheet list; the missing relationship counts when the sheet itself is
  // asked for.
  ASSERT_TRUE(book.has_value()) << book.error().chain();
  EXPECT_EQ(book->sheet_names(), (std::vector<std::string>{"Only"}));
  EXPECT_FALSE(book->open_sheet("Only").has_value());
}

// A sheet whose dimension record is missing or cannot be read (too short,
// or ending before it starts) reports the extent of its cells, measured
// once; its cells stream all the same. A readable one is kept unchanged,
// whatever the cells.
TEST(XlsbWorkbookTest, MeasuresASheetWithoutAReadableDimension) {
  // `dimension` takes first row, last row, first column, last column, while SheetExtent holds
  // first row, first column, last row, last column: dimension(0, 9, 0, 4) becomes {0, 0, 9, 4}.
  struct Case {
    const char* name;
    std::optional<Payload> dimension;  // nullopt: no dimension record.
    SheetExtent expected;
    bool declared;
  } const cases[] = {
      {"readable", test_support::dimension(0, 9, 0, 4), SheetExtent{0, 0, 9, 4}, true},
      {"single cell", test_support::dimension(2, 2, 5, 5), SheetExtent{2, 5, 2, 5}, true},
      {"none", std::nullopt, SheetExtent{1, 2, 4, 7}, false},
      {"too short", Payload().u32(0).u32(9), SheetExtent{1, 2, 4, 7}, false},
      {"rows end before they start", test_support::dimension(5, 4, 0, 9), SheetExtent{1, 2, 4, 7}, false},
      {"columns end before they start", test_support::dimension(0, 9, 3, 2), SheetExtent{1, 2, 4, 7}, false},
  };
  // The cells lie at (1,2) and (4,7), so the measured extent is {1, 2, 4, 7}; the error cell
  // counts like any other. Both readable dimensions leave out at least one of these cells, which
  // shows that a declared extent is not widened.
  RecordWriter cells;
  cells.record(record::kRowHeader, row_header(1))
      .record(record::kCellReal, Payload().cell(2).f64(1.5))
      .record(record::kRowHeader, row_header(4))
      .record(record::kFormulaError, Payload().cell(7).u8(0x2A).u16(0).u32(0).u32(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter part;
    part.record(record::kBeginSheet);
    if (c.dimension) part.record(record::kSheetDimension, *c.dimension);
    part.record(record::kBeginSheetData).raw(cells.bytes()).record(record::kEndSheetData).record(130);
    const std::string bytes = package({{u"S", "rId1", "worksheet", "worksheets/sheet1.bin"}},
                                      {{"xl/worksheets/sheet1.bin", part.bytes()}});
    auto book = XlsbWorkbook::open_memory(bytes);
    ASSERT_TRUE(book.has_value()) << book.error().chain();
    auto stream = book->open_sheet("S");
    ASSERT_TRUE(stream.has_value()) << stream.error().chain();
    EXPECT_EQ(stream->declares_dimension(), c.declared);
    EXPECT_EQ(stream->extent(), c.expected);
    EXPECT_EQ(stream->extent(), c.expected) << "asked again";
    // `stream_texts` opens a stream of its own, so these cells do not come from the one measured
    // above.
    EXPECT_EQ(stream_texts(*book, "S"), (std::vector<std::string>{"1,2 1.5", "4,7 NA"}));
  }
}

// Some writers store four more bytes before a sheet entry's tab id.
TEST(XlsbWorkbookTest, AcceptsSheetEntriesWithFourExtraBytes) {
  RecordWriter part;
  // "Wider" carries an extra 32-bit value ahead of its tab id, 2. In "NoPart", 0xFFFFFFFF is the
  // length that marks a null string in place of the relationship id. Taken as the wider layout,
  // that entry would use "NoPart" as the id and have no name left, so the layout has to be settled
  // entry by entry.
  part.record(record::kSheetEntry, Payload().u32(0).u32(1).wide(u"rId1").wide(u"Standard"))
      .record(record::kSheetEntry, Payload().u32(0).u32(0).u32(2).wide(u"rId2").wide(u"Wider"))
      .record(record::kSheetEntry, Payload().u32(0).u32(3).u32(0xFFFFFFFF).wide(u"NoPart"))
      .record(record::kEndSheetList);
  auto book = XlsbWorkbook::open_memory(bare_workbook(part.bytes()));
  ASSERT_TRUE(book.has_value()) << book.error().chain();
  EXPECT_EQ(book->sheet_names(), (std::vector<std::string>{"Standard", "Wider", "NoPart"}));
}

// Every binary workbook of the shared corpus opens or fails cleanly, and
// every sheet streams to its end or to a clean error.
TEST(XlsbWorkbookTest, CorpusWorkbooksStreamOrFailCleanly) {
  const std::filesystem::path corpus = std::filesystem::path(GRIDPACK_SOURCE_DIR) / ".." / "shared" / "corpus";
  // Checked before the walk, because the directory iterator throws if the folder does not exist.
  ASSERT_TRUE(test_support::corpus_present());
  int opened = 0;
  int streamed_sheets = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".xlsb") continue;
    auto book = XlsbWorkbook::open(entry.path().string());
    if (!book) {
      // A file that does not open is no test failure; its error chain is recorded in the test
      // report under the file name.
      RecordProperty(entry.path().filename().string(), book.error().chain());
      continue;
    }
    ++opened;
    for (const std::string& name : book->sheet_names()) {
      auto stream = book->open_sheet(name);
      if (!stream) continue;
      StreamedCell cell;
      std::uint64_t cells = 0;
      Result<bool> more = true;
      // Stops on an error as well as at the end of the sheet; `more` keeps the last result, which
      // tells the two apart after the loop.
      while ((more = stream->next(cell)) && *more) {
        ++cells;
        EXPECT_LE(cell.row, 1'048'576u);
      }
      // Holds a value only if the last read succeeded, so sheets that broke off with an error are
      // not counted.
      if (more) ++streamed_sheets;
    }
  }
  // Since single failures are tolerated above, these floors keep the test from passing when nearly
  // everything is refused.
  EXPECT_GT(opened, 30);
  EXPECT_GT(streamed_sheets, 30);
}

}  // namespace
}  // namespace gridpack::xlsb
