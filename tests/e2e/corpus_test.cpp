// Every sheet of every real workbook in the shared corpus, converted by the
// real executable: the outcome is a success whose file DuckDB reads, or a
// failure with one of the program's own messages; never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/requirements.hpp"
#include "support/temp_dir.hpp"
#include "xlsb/xlsb_workbook.hpp"
#include "xlsx/xlsx_workbook.hpp"

namespace gridpack {
namespace {

namespace fs = std::filesystem;
using test_support::run_child;

std::vector<fs::path> corpus_files() {
  const fs::path root = fs::path(GRIDPACK_SOURCE_DIR) / ".." / "shared" / "corpus";
  std::vector<fs::path> files;
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (ext == ".xlsx" || ext == ".xlsb") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The number of sheets, or nullopt when the workbook does not open.
std::optional<std::size_t> sheet_count(const fs::path& file) {
  if (file.extension() == ".xlsb") {
    auto book = xlsb::XlsbWorkbook::open(file.string());
    if (!book) return std::nullopt;
    return book->sheet_names().size();
  }
  auto book = xlsx::XlsxWorkbook::open(file.string());
  if (!book) return std::nullopt;
  return book->sheet_names().size();
}

TEST(Corpus, EverySheetConvertsOrFailsCleanly) {
  const std::vector<fs::path> files = corpus_files();
  ASSERT_TRUE(test_support::corpus_present());
  ASSERT_TRUE(test_support::node_present());
  ASSERT_FALSE(files.empty()) << "no workbook in the corpus";

  const std::set<std::string> known_errors = {
      "Failed to open Excel file", "Failed to get worksheet cells reader", "Failed to read cell",
      "No worksheets found",
  };
  test_support::TempDir dir;
  std::vector<std::string> written;
  std::map<std::string, int> tally;
  int run_number = 0;
  for (const fs::path& file : files) {
    // A workbook that cannot be opened, or has no sheets, is still run
    // once without a sheet index, for its error.
    const std::optional<std::size_t> sheets = sheet_count(file);
    const std::size_t runs = sheets.value_or(0) == 0 ? 1 : *sheets;
    for (std::size_t index = 0; index < runs; ++index) {
      const std::string output = dir.path(std::to_string(run_number++) + ".parquet");
      std::vector<std::string> argv = {GRIDPACK_EXECUTABLE, "-i", file.string(), "-o", output};
      if (sheets.value_or(0) != 0) {
        argv.push_back("--sheet-index");
        argv.push_back(std::to_string(index));
      }
      const auto outcome = run_child(argv, 60);
      const std::string what = file.string() + " sheet " + std::to_string(index);
      ASSERT_FALSE(outcome.timed_out) << what;
      ASSERT_EQ(outcome.signal, 0) << what << "\n" << outcome.stderr_text;
      if (outcome.status == 0) {
        EXPECT_NE(outcome.stdout_text.find("Successfully converted "), std::string::npos) << what;
        // Every success leaves a file, one with no rows for a sheet with
        // no row below its header.
        EXPECT_NE(outcome.stdout_text.find("Found headers: "), std::string::npos) << what;
        EXPECT_TRUE(fs::exists(output)) << what;
        written.push_back(output);
        ++tally["converted"];
        continue;
      }
      ASSERT_EQ(outcome.status, 1) << what << "\n" << outcome.stderr_text;
      const std::string prefix = "Error converting file: ";
      // The error line, then only its causes.
      const test_support::ErrorLines error = test_support::split_error_lines(outcome.stderr_text);
      ASSERT_TRUE(error.first.starts_with(prefix) && error.first.ends_with("\n") && error.well_formed)
          << what << "\n" << outcome.stderr_text;
      const std::string message = error.first.substr(prefix.size(), error.first.size() - prefix.size() - 1);
      // A header row without cells, with rows after it: the numbers vary.
      const bool header_without_cells = message.starts_with("Header row ") &&
                                        message.find(" has no cells; the first later row with cells is ") !=
                                            std::string::npos;
      EXPECT_TRUE(known_errors.contains(message) || header_without_cells) << what << ": " << message;
      ++tally[header_without_cells ? "Header row without cells" : message];
    }
  }
  for (const auto& [outcome, count] : tally) std::printf("%5d  %s\n", count, outcome.c_str());

  ASSERT_FALSE(written.empty());
  const std::string list = dir.path("written.txt");
  std::ofstream(list) << [&] {
    std::string text;
    for (const auto& path : written) text += path + "\n";
    return text;
  }();
  const auto read_back = run_child({"/usr/bin/env", "node",
                                    std::string(GRIDPACK_SOURCE_DIR) + "/tests/e2e/read_all.mjs", list},
                                   600);
  EXPECT_EQ(read_back.status, 0) << read_back.stdout_text << read_back.stderr_text;
}

}  // namespace
}  // namespace gridpack
