/*
 * Pins down how a path becomes a workbook format. The path is reduced to its last name, the text
 * after that name's last dot is lower-cased, and the result is matched exactly against the known
 * extensions. The tests check the extension and the match separately, then both together through
 * workbook_format_of. The rest covers file names split at slashes only, and the Unicode
 * lower-casing behind the extensions, compared with a reference list read from disk.
 */
#include "naming/workbook_format.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "naming/path_name.hpp"
#include "naming/unicode_lower.hpp"

namespace gridpack {
namespace {

// nullopt means that the name has no extension, which differs from an empty one: "book" gives
// nullopt, while "book." ends in a dot and gives an empty string.
struct Case {
  const char* path;
  std::optional<std::string> extension;
};

// A dot that opens the name does not start an extension, so ".xlsx" has none; in "..xlsx" the last
// dot is the second character, and the extension is xlsx.
TEST(InputExtension, PathRules) {
  const Case cases[] = {
      {"book.xlsx", "xlsx"},
      {"Book.XLSX", "xlsx"},
      {"book.Xlsx", "xlsx"},
      {"book.XLSB", "xlsb"},
      {"archive.backup.xlsx", "xlsx"},
      {"book.xlsx.bak", "bak"},
      {"book.xls", "xls"},
      {"book", std::nullopt},
      {".xlsx", std::nullopt},
      {"..xlsx", "xlsx"},
      {"book.", ""},
      {"", std::nullopt},
      // Either separator; the directory's extension does not count.
      {"dir.xlsx\\book", std::nullopt},
      {"dir.xlsx/book", std::nullopt},
      {"C:\\data\\book.xlsb", "xlsb"},
      {"dir/sub\\book.xlsx", "xlsx"},
      // Trailing separators and "." components are ignored; ".." has no name.
      {"book.xlsx\\", "xlsx"},
      {"book.xlsx//", "xlsx"},
      {"book.xlsx/.", "xlsx"},
      {"book.xlsx\\.\\", "xlsx"},
      {"./book.xlsx", "xlsx"},
      {".", std::nullopt},
      {"dir/..", std::nullopt},
      {"book.xlsx/..", std::nullopt},
      // Prefixes are not file names.
      {"C:", std::nullopt},
      {"C:\\", std::nullopt},
      {"C:book.xlsx", "xlsx"},
      {"\\\\server\\share", std::nullopt},
      {"\\\\server.xlsx\\share.xlsx", std::nullopt},
      {"\\\\server\\share.xlsx\\", std::nullopt},
      {"//server/share.xlsx", std::nullopt},
      {"\\\\server\\share\\book.xlsx", "xlsx"},
      {"\\\\.\\pipe.xlsx", std::nullopt},
      {"\\\\?\\C:\\book.xlsx", "xlsx"},
      {"\\\\?\\C:", std::nullopt},
      {"\\\\?\\UNC\\server\\share.xlsx", std::nullopt},
      {"\\\\?\\UNC\\server\\share\\b.xlsb", "xlsb"},
      // Verbatim paths separate with backslashes only.
      {"\\\\?\\C:\\dir\\book.xlsx/x", "xlsx/x"},
      // Only the extension must be UTF-8; it is lower-cased beyond ASCII.
      {"\xff\xfe.xlsx", "xlsx"},
      {"book.xls\xff", std::nullopt},
      {"book.\xc3\x84RGER", "\xc3\xa4rger"},
      {"book.\xe2\x84\xaaLSX", "klsx"},  // KELVIN SIGN lower-cases to k, not to x.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input_extension(c.path), c.extension) << c.path;
  }
}

TEST(WorkbookFormat, EveryNameOfEachFormat) {
  const struct {
    std::optional<std::string> extension;
    std::optional<WorkbookFormat> format;
  } cases[] = {
      {"xlsx", WorkbookFormat::xlsx}, {"xlsm", WorkbookFormat::xlsx}, {"xltx", WorkbookFormat::xlsx},
      {"xltm", WorkbookFormat::xlsx}, {"xlam", WorkbookFormat::xlsx}, {"xlsb", WorkbookFormat::xlsb},
      // Extensions arrive lower-cased; the comparison is exact.
      {"XLSM", std::nullopt},         {"xls", std::nullopt},          {"xla", std::nullopt},
      {"xlt", std::nullopt},          {"xlsxm", std::nullopt},        {"xlam.", std::nullopt},
      {"", std::nullopt},             {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workbook_format(c.extension), c.format) << c.extension.value_or("(none)");
  }
}

TEST(WorkbookFormat, OfAnInputPath) {
  const struct {
    const char* path;
    std::optional<WorkbookFormat> format;
  } cases[] = {
      {"Book.XLSX", WorkbookFormat::xlsx},     {"dir/a.b.Xlsm", WorkbookFormat::xlsx},
      {"C:\\in\\book.XLSB", WorkbookFormat::xlsb}, {"book.xlsx\\", WorkbookFormat::xlsx},
      {"book.xlsb.bak", std::nullopt},         {"dir.xlsx\\book", std::nullopt},
      {".xlsx", std::nullopt},                 {"book", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workbook_format_of(c.path), c.format) << c.path;
  }
}

// Backslash and colon are ordinary characters under this rule, so "C:" is a name, where
// input_extension takes it for a prefix. A trailing slash is ignored, and the root alone has no
// name.
TEST(PosixFileName, OnlySlashSeparates) {
  EXPECT_EQ(posix_file_name("dir\\book.xlsx"), "dir\\book.xlsx");
  EXPECT_EQ(posix_file_name("/a/b/"), "b");
  EXPECT_EQ(posix_file_name("C:"), "C:");
  EXPECT_EQ(posix_file_name("/"), std::nullopt);
}

// Every code point against the mapping list written by the table generator
// from Python's str.lower, so the compressed table cannot drift from it.
TEST(UnicodeLower, AgreesWithReferenceForEveryCodePoint) {
  std::ifstream file(GRIDPACK_NAMING_TEST_DATA "/lowercase_mappings.txt");
  ASSERT_TRUE(file.is_open());
  std::map<char32_t, std::u32string> expected;
  std::string line;
  while (std::getline(file, line)) {
    // Blank lines have to go before the parsing below: with no field to read, stoul would get an
    // empty string and throw.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string hex;
    fields >> hex;
    const auto from = static_cast<char32_t>(std::stoul(hex, nullptr, 16));
    // A mapping can be longer than one code point: str.lower turns U+0130 into i followed by
    // U+0307.
    std::u32string to;
    while (fields >> hex) to.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
    expected[from] = to;
  }
  // With a nearly empty list, almost every code point would be expected to map to itself, so a
  // truncated file ends the test here.
  ASSERT_GT(expected.size(), 1000u);

  int mismatches = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are halves of UTF-16 pairs, not characters, so they are left out.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const auto it = expected.find(cp);
    const std::u32string want = it == expected.end() ? std::u32string(1, cp) : it->second;
    // The short circuit raises the count only on a mismatch, and the comparison limits the printed
    // failures to ten while the count goes on for the check after the loop.
    if (lower_code_point(cp) != want && ++mismatches <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace gridpack
