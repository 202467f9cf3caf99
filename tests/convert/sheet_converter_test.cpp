#include "convert/sheet_converter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/converter_run.hpp"
#include "support/recording_sink.hpp"
#include "support/row_name.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

using test_support::Cell;
using test_support::config_for;
using test_support::convert_cells;
using test_support::ConverterRun;
using test_support::TempDir;

struct ColumnNamesRow {
  const char* name;
  std::map<std::uint32_t, std::string> header;
  std::uint64_t column_count;
  std::uint32_t first_column;
  std::vector<std::string> expected;
};

void PrintTo(const ColumnNamesRow& c, std::ostream* os) { *os << c.name; }

const ColumnNamesRow kColumnNamesRows[] = {
      {"empty and missing cells get Field_ and their position", {{0, "a"}, {1, ""}, {3, "b"}}, 4, 0,
       {"a", "Field_1", "Field_2", "b"}},
      {"position counts from the first column, not the sheet column", {{5, "x"}}, 3, 4,
       {"Field_0", "x", "Field_2"}},
      {"repeated names are numbered", {{0, "id"}, {1, "id"}, {2, "id"}}, 3, 0, {"id", "id_2", "id_3"}},
      {"renamed names are not looked up again", {{0, "a"}, {1, "a"}, {2, "a_2"}}, 3, 0,
       {"a", "a_2", "a_2"}},
      {"a default can collide with a given name", {{0, ""}, {1, "Field_0"}}, 2, 0,
       {"Field_0", "Field_0_2"}},
      {"cells outside the columns are ignored; texts are not trimmed", {{0, " a "}, {9, "far"}}, 1, 0,
       {" a "}},
};

class ColumnNames : public testing::TestWithParam<ColumnNamesRow> {};

TEST_P(ColumnNames, DefaultsAndDuplicates) {
  const ColumnNamesRow& c = GetParam();
  EXPECT_EQ(make_column_names(c.header, c.column_count, c.first_column), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ColumnNames, testing::ValuesIn(kColumnNamesRows),
                         test_support::RowName<ColumnNamesRow>());

TEST(SheetConverter, ABatchSizeOfZeroIsRefusedBeforeAnyFileExists) {
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  const ConverterRun run = convert_cells({{0, 0, "h"}, {1, 0, "v"}}, SheetExtent{0, 0, 1, 0}, config_for(out, 0));
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().message(), "Batch size must be greater than 0");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(SheetConverter, WriterFailureReachesTheCaller) {
  TempDir dir;
  const std::string out = dir.path("missing-folder/out.parquet");
  // Few rows: the writer's own error comes back from finish.
  const ConverterRun small = convert_cells({{0, 0, "h"}, {1, 0, "v"}}, SheetExtent{0, 0, 1, 0}, config_for(out));
  ASSERT_FALSE(small.status);
  EXPECT_EQ(small.status.error().message(), "Failed to create output file");
  EXPECT_EQ(small.stdout_text, "Sheet dimensions: rows 0-1, cols 0-0\nFound headers: 1 columns\n");

  // Many chunks: once the workers have stopped, sending fails first.
  std::vector<Cell> cells = {{0, 0, "h"}};
  for (std::uint32_t row = 1; row <= 20000; ++row) cells.push_back({row, 0, "v"});
  const ConverterRun large = convert_cells(cells, SheetExtent{0, 0, 20000, 0}, config_for(out, 1));
  ASSERT_FALSE(large.status);
  EXPECT_TRUE(large.status.error().message() == "Worker channel closed" ||
              large.status.error().message() == "Failed to create output file")
      << large.status.error().message();
}

// A sink that notes every line reported after the test says the converter
// is gone.
class WatchingSink final : public ProgressSink {
 public:
  void progress(std::string_view line) override { note(line); }
  void warning(std::string_view line) override { note(line); }
  std::atomic<bool> converter_gone = false;
  std::atomic<int> lines_after = 0;
  std::atomic<int> lines = 0;

 private:
  void note(std::string_view) {
    ++lines;
    if (converter_gone) ++lines_after;
  }
};

TEST(SheetConverter, DroppingItWithoutFinishEndsEveryThreadFirst) {
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  WatchingSink sink;
  {
    auto converter = SheetConverter::create(config_for(out, 1), SheetExtent{0, 0, 4000, 1}, sink);
    ASSERT_TRUE(converter);
    for (std::uint32_t row = 0; row <= 4000; ++row) {
      ASSERT_TRUE((*converter)->process_cell(row, 0, "v"));
      ASSERT_TRUE((*converter)->process_cell(row, 1, "w"));
    }
  }
  sink.converter_gone = true;
  // The workers and the writer were joined: none of them reports anything
  // any more, and the writer left no complete-looking file.
  EXPECT_GE(sink.lines.load(), 2);
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.ends_with("PAR1"));
  EXPECT_EQ(sink.lines_after.load(), 0);
}

TEST(SheetConverter, WideExtentWithHugeBatchSizeReservesOnlyWhatArrives) {
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  // 16384 columns x 2^40 rows per chunk would be far beyond any memory.
  const ConverterRun run = convert_cells({{0, 0, "h"}, {1, 16383, "v"}}, SheetExtent{0, 0, 1, 16383},
                                config_for(out, std::uint64_t{1} << 40));
  ASSERT_TRUE(run.status) << run.status.error().chain();
  EXPECT_NE(run.stdout_text.find("Found headers: 16384 columns\n"), std::string::npos);
}

}  // namespace
}  // namespace gridpack
