// Large sheet and shared-string parts, which the reader inflates on a helper
// thread, damaged in their deflate data or CRC: the conversion must still
// fail with the same error line as for a small part, and never succeed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "xlsb/xlsb_test_parts.hpp"
#include "xlsx/xlsx_book.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {
namespace {

using test_support::ZipMember;

// Rows (and shared strings) enough for both parts to pass the size from
// which they are inflated on a helper thread.
constexpr std::uint32_t kRows = 40000;

std::string sheet_xml() {
  std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>key</t></is></c>)"
                     R"(<c r="B1" t="inlineStr"><is><t>name</t></is></c></row>)";
  for (std::uint32_t r = 2; r <= kRows; ++r) {
    rows += fmt::format(R"(<row r="{0}"><c r="A{0}"><v>{0}</v></c><c r="B{0}" t="s"><v>{1}</v></c></row>)", r, r - 2);
  }
  return test_support::sheet_xml(rows, fmt::format("A1:B{}", kRows));
}

std::string strings_xml() {
  std::vector<std::string> items;
  for (std::uint32_t i = 0; i + 1 < kRows; ++i) items.push_back(fmt::format("<t>shared string number {:08}</t>", i));
  return test_support::sst_xml(items);
}

std::vector<ZipMember> xlsx_members() {
  test_support::Book book;
  book.sheets.push_back({"Data", sheet_xml()});
  book.shared_strings = strings_xml();
  return test_support::book_members(book);
}

std::vector<ZipMember> xlsb_members() {
  using test_support::Payload;
  using test_support::RecordWriter;
  RecordWriter cells;
  cells.record(test_support::record::kRowHeader, test_support::row_header(0));
  cells.record(test_support::record::kCellString, Payload().cell(0).wide(u"key"));
  cells.record(test_support::record::kCellString, Payload().cell(1).wide(u"name"));
  std::vector<std::u16string> strings;
  for (std::uint32_t r = 1; r < kRows; ++r) {
    cells.record(test_support::record::kRowHeader, test_support::row_header(r));
    cells.record(test_support::record::kCellReal, Payload().cell(0).f64(r));
    cells.record(test_support::record::kCellSharedString, Payload().cell(1).u32(r - 1));
    const std::string text = fmt::format("shared string number {:08}", r - 1);
    strings.emplace_back(text.begin(), text.end());
  }
  std::vector<ZipMember> members = test_support::package_members(
      {{u"Data", "rId1", "worksheet", "worksheets/sheet1.bin"}},
      {{"xl/worksheets/sheet1.bin",
        test_support::worksheet(cells, test_support::dimension(0, kRows - 1, 0, 1))}});
  for (ZipMember& m : members) {
    if (m.name == "xl/sharedStrings.bin") m.content = test_support::shared_strings(strings);
  }
  return members;
}

enum class Damage { none, crc, deflate_cut_short, deflate_overwritten };

void damage(ZipMember& m, Damage how) {
  switch (how) {
    case Damage::none: return;
    case Damage::crc: m.crc32 = test_support::zip_crc32(m.content) ^ 1; return;
    case Damage::deflate_cut_short: {
      const std::string data = test_support::deflate_raw(m.content);
      m.raw_data = data.substr(0, data.size() / 2);
      return;
    }
    case Damage::deflate_overwritten: {
      std::string data = test_support::deflate_raw(m.content);
      for (std::size_t i = data.size() / 2; i < data.size() / 2 + 64; ++i) data[i] = static_cast<char>(0xFF);
      m.raw_data = std::move(data);
      return;
    }
  }
}

struct Case {
  const char* name;
  bool xlsb;
  const char* part;  // The member damaged.
  Damage how;
  const char* error_line;  // Empty: the conversion succeeds.
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr const char* kOpen = "Error converting file: Failed to open Excel file\n";
constexpr const char* kRead = "Error converting file: Failed to read cell\n";

const Case kCases[] = {
    {"XlsxIntact", false, "xl/worksheets/sheet1.xml", Damage::none, ""},
    {"XlsxSheetCrc", false, "xl/worksheets/sheet1.xml", Damage::crc, kRead},
    {"XlsxSheetCutShort", false, "xl/worksheets/sheet1.xml", Damage::deflate_cut_short, kRead},
    {"XlsxSheetOverwritten", false, "xl/worksheets/sheet1.xml", Damage::deflate_overwritten, kRead},
    {"XlsxStringsCrc", false, "xl/sharedStrings.xml", Damage::crc, kOpen},
    {"XlsxStringsCutShort", false, "xl/sharedStrings.xml", Damage::deflate_cut_short, kOpen},
    {"XlsbIntact", true, "xl/worksheets/sheet1.bin", Damage::none, ""},
    {"XlsbSheetCrc", true, "xl/worksheets/sheet1.bin", Damage::crc, kRead},
    {"XlsbSheetOverwritten", true, "xl/worksheets/sheet1.bin", Damage::deflate_overwritten, kRead},
    {"XlsbStringsCrc", true, "xl/sharedStrings.bin", Damage::crc, kOpen},
    {"XlsbStringsCutShort", true, "xl/sharedStrings.bin", Damage::deflate_cut_short, kOpen},
};

class DamagedLargePart : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedLargePart, FailsWithTheErrorLineOfItsPart) {
  const Case& c = GetParam();
  std::vector<ZipMember> members = c.xlsb ? xlsb_members() : xlsx_members();
  bool found = false;
  for (ZipMember& m : members) {
    if (m.name != c.part) continue;
    ASSERT_GE(m.content.size(), ZipArchive::kReadAheadMinSize) << "the part would be inflated on the reader's thread";
    damage(m, c.how);
    found = true;
  }
  ASSERT_TRUE(found);

  test_support::TempDir dir;
  const std::string in = dir.write_file(c.xlsb ? "book.xlsb" : "book.xlsx", test_support::build_zip(members));
  const std::string out = dir.path("out.parquet");
  const auto outcome = test_support::run_child({GRIDPACK_EXECUTABLE, "-i", in, "-o", out}, 120);

  ASSERT_FALSE(outcome.timed_out);
  EXPECT_EQ(outcome.signal, 0);
  // The error line, then its causes, which name the damaged part.
  const test_support::ErrorLines error = test_support::split_error_lines(outcome.stderr_text);
  EXPECT_EQ(error.first, c.error_line);
  EXPECT_TRUE(error.well_formed) << outcome.stderr_text;
  if (*c.error_line != '\0') {
    EXPECT_NE(outcome.stderr_text.find(c.part), std::string::npos) << outcome.stderr_text;
  }
  const bool succeeded = outcome.stdout_text.find("Successfully converted") != std::string::npos;
  if (*c.error_line == '\0') {
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(succeeded) << outcome.stdout_text;
    EXPECT_NE(outcome.stdout_text.find(fmt::format("(processed ~{} rows)", kRows - 2)), std::string::npos)
        << outcome.stdout_text;
    return;
  }
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(succeeded) << outcome.stdout_text;
  // A damaged shared-string part fails while the workbook opens, before the
  // sheet is chosen.
  const bool sheet_chosen = outcome.stdout_text.find("Processing sheet: Data\n") != std::string::npos;
  EXPECT_EQ(sheet_chosen, c.error_line == std::string(kRead)) << outcome.stdout_text;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLargePart, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gridpack
