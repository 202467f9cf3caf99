// Every .xlsx workbook of the shared corpus, written by many programs, is
// opened and every sheet streamed to its end or to a clean error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/requirements.hpp"
#include "xlsx/xlsx_workbook.hpp"

namespace gridpack::xlsx {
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
  std::size_t cells_outside = 0;  // Cells past a measured extent.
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
      // The extent is taken first, as a conversion does; a measured one
      // must hold every cell the stream then delivers (a declared one may
      // be wrong: writers are not always right about it).
      Result<SheetExtent> extent = stream->extent();
      if (!extent) {
        std::printf("  extent failed: %s [%s]: %s\n", path.filename().c_str(), name.c_str(),
                    extent.error().chain().c_str());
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
        const bool inside = cell.row >= extent->first_row && cell.row <= extent->last_row &&
                            cell.col >= extent->first_col && cell.col <= extent->last_col;
        if (!inside && !stream->declares_dimension()) ++cells_outside;
      }
    }
  }
  std::printf("  %zu workbooks, %zu opened, %zu sheets read to the end, %zu cells\n", paths.size(), opened,
              sheets_read, cells);
  // Most of the corpus is readable; a collapse here means a regression.
  EXPECT_GT(opened, paths.size() * 3 / 4);
  // Sheets without a dimension once gave A1:A1 and dropped every other
  // column; their measured extent holds every cell.
  EXPECT_EQ(cells_outside, 0u);
}

}  // namespace
}  // namespace gridpack::xlsx
