// Every .xlsx workbook of the shared corpus, written by many programs, is
// opened and every sheet streamed to its end or to a clean error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/requirements.hpp"
#include "xlsx/xlsx_reader.hpp"

namespace gridpack {
namespace {

std::vector<std::filesystem::path> corpus_workbooks() {
  std::vector<std::filesystem::path> paths;
  const std::filesystem::path root = std::filesystem::path(GRIDPACK_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!std::filesystem::exists(root)) return paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".xlsx") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(XlsxCorpus, EveryWorkbookStreamsOrFailsCleanly) {
  const std::vector<std::filesystem::path> paths = corpus_workbooks();
  ASSERT_TRUE(test_support::corpus_present());
  ASSERT_FALSE(paths.empty()) << "no .xlsx workbook in the corpus";
  std::size_t opened = 0, sheets_read = 0, cells = 0;
  for (const auto& path : paths) {
    Result<XlsxWorkbook> workbook = XlsxWorkbook::open(path.string());
    if (!workbook) {
      std::printf("  open failed: %s: %s\n", path.filename().c_str(), workbook.error().chain().c_str());
      continue;
    }
    ++opened;
    for (const std::string& name : workbook->sheet_names()) {
      Result<XlsxSheetStream> stream = workbook->open_sheet(name);
      if (!stream) {
        std::printf("  sheet failed: %s [%s]: %s\n", path.filename().c_str(), name.c_str(),
                    stream.error().chain().c_str());
        continue;
      }
      StreamedCell cell;
      for (;;) {
        Result<bool> more = stream->next(cell);
        if (!more) {
          std::printf("  read failed: %s [%s]: %s\n", path.filename().c_str(), name.c_str(),
                      more.error().chain().c_str());
          break;
        }
        if (!*more) {
          ++sheets_read;
          break;
        }
        ++cells;
      }
    }
  }
  std::printf("  %zu workbooks, %zu opened, %zu sheets read to the end, %zu cells\n", paths.size(), opened,
              sheets_read, cells);
  // Most of the corpus is readable; a collapse here means a regression.
  EXPECT_GT(opened, paths.size() * 3 / 4);
}

}  // namespace
}  // namespace gridpack
