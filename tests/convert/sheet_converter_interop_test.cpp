// The converter's files read back by DuckDB (through parquet_dump): the
// header, the rows, the chunks and the row groups a conversion writes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/converter_run.hpp"
#include "convert/parquet_dump.hpp"
#include "convert/sheet_converter.hpp"
#include "parquet/thrift_compact_reader.hpp"
#include "support/row_name.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

using test_support::Cell;
using test_support::config_for;
using test_support::convert_cells;
using test_support::ConverterRun;
using test_support::dump_parquet;
using test_support::TempDir;

TEST(SheetConverter, HeaderAndDataRowsBecomeTheFile) {
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  const std::vector<Cell> cells = {
      {0, 0, "a"}, {0, 1, ""}, {0, 3, "b"},
      {1, 0, "1"}, {1, 2, "x"},
      {2, 1, ""},  {2, 7, "right of the extent"},
      {3, 3, "é"},
  };
  const ConverterRun run = convert_cells(cells, SheetExtent{0, 0, 9, 3}, config_for(out));
  ASSERT_TRUE(run.status) << run.status.error().chain();
  EXPECT_EQ(run.stdout_text,
            "Sheet dimensions: rows 0-9, cols 0-3\n"
            "Found headers: 4 columns\n"
            "Writer: wrote batch 0 (3 rows). Total written: 3\n"
            "Writer thread: finished.\n");
  EXPECT_EQ(run.total_rows, 2u) << "the first data row is not counted";
  EXPECT_EQ(dump_parquet(out),
            R"({"columns":["a","Field_1","Field_2","b"],"rows":[["1",null,"x",null],[null,"",null,null],[null,null,null,"é"]]})");
}

// Shared-string cells travel to the workers as table indices: in the header
// (a skipped row's among them), in the first data row, which completes the
// header, and in chunks after the first, where a later cell still wins.
TEST(SheetConverter, SharedStringCellsNameColumnsAndFillThem) {
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  SharedStringTable table;
  for (std::string_view text : {"id", "", "name", "x"}) {
    table.append(text);
    ASSERT_TRUE(table.end_entry());
  }
  const std::vector<Cell> cells = {
      {0, 0, "", 2},
      {1, 0, "", 0}, {1, 1, "", 1}, {1, 2, "name"},
      {2, 0, "", 3}, {2, 1, "1"},
      {3, 0, "y"},   {3, 2, "", 3},
      {4, 1, "", 1}, {4, 1, "", 2}, {4, 2, ""}, {4, 2, "", 1},
  };
  const ConverterRun run = convert_cells(cells, SheetExtent{0, 0, 4, 2}, config_for(out, 2, 1), &table);
  ASSERT_TRUE(run.status) << run.status.error().chain();
  EXPECT_EQ(dump_parquet(out),
            R"({"columns":["id","Field_1","name"],"rows":[["x","1",null],["y",null,"x"],[null,"name",""]]})");
}

TEST(SheetConverter, RowsToSkipDiscardEarlierRowsByNumber) {
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  const std::vector<Cell> cells = {
      {0, 0, "junk"}, {1, 0, "junk"}, {3, 0, "name"}, {4, 0, "value"},
  };
  const ConverterRun run = convert_cells(cells, SheetExtent{0, 0, 4, 0}, config_for(out, 5000, 3));
  ASSERT_TRUE(run.status);
  EXPECT_EQ(dump_parquet(out), R"({"columns":["name"],"rows":[["value"]]})");
}

// No data row after the header row: the file still holds the header's
// column names (defaults where the header row has no cell) and no rows.
// Cells after a header row that has none fail instead, since their rows
// would be dropped without a word, and write no file.
struct HeaderNeverCompletesRow {
  const char* name;
  std::vector<Cell> cells;
  std::uint64_t skip_rows;
  const char* error;    // nullptr: success.
  const char* columns;  // The file's column names on success.
};

void PrintTo(const HeaderNeverCompletesRow& c, std::ostream* os) { *os << c.name; }

const HeaderNeverCompletesRow kHeaderNeverCompletesRows[] = {
    {"no cells at all", {}, 0, nullptr, R"(["Field_0"])"},
    {"the header is the last row", {{0, 0, "junk"}, {2, 0, "h"}}, 2, nullptr, R"(["h"])"},
    {"every cell before the header row", {{0, 0, "a"}, {1, 0, "b"}}, 2, nullptr, R"(["Field_0"])"},
    {"the header row has no cells", {{0, 0, "a"}, {1, 0, "b"}, {3, 0, "c"}, {4, 0, "d"}}, 2,
     "Header row 2 has no cells; the first later row with cells is 3", nullptr},
    {"the header row has cells but comes last in the stream", {{4, 0, "d"}, {2, 0, "h"}}, 2, nullptr, R"(["h"])"},
};

class HeaderThatNeverCompletes : public testing::TestWithParam<HeaderNeverCompletesRow> {};

TEST_P(HeaderThatNeverCompletes, WritesTheColumnNamesAndNoRows) {
  const HeaderNeverCompletesRow& c = GetParam();
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  const ConverterRun run = convert_cells(c.cells, SheetExtent{0, 0, 5, 0}, config_for(out, 5000, c.skip_rows));
  EXPECT_EQ(run.total_rows, 0u);
  if (c.error != nullptr) {
    ASSERT_FALSE(run.status);
    EXPECT_EQ(run.status.error().message(), c.error);
    EXPECT_EQ(run.stdout_text, "Sheet dimensions: rows 0-5, cols 0-0\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    return;
  }
  ASSERT_TRUE(run.status) << run.status.error().chain();
  EXPECT_EQ(run.stdout_text,
            "Sheet dimensions: rows 0-5, cols 0-0\nFound headers: 1 columns\nWriter thread: finished.\n");
  EXPECT_EQ(dump_parquet(out), std::string(R"({"columns":)") + c.columns + R"(,"rows":[]})");
}

INSTANTIATE_TEST_SUITE_P(Rows, HeaderThatNeverCompletes, testing::ValuesIn(kHeaderNeverCompletesRows),
                         test_support::RowName<HeaderNeverCompletesRow>());

TEST(SheetConverter, ChunksHoldBatchSizeRows) {
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  std::vector<Cell> cells = {{0, 0, "n"}};
  for (std::uint32_t row = 1; row <= 5; ++row) cells.push_back({row, 0, std::to_string(row)});
  const ConverterRun run = convert_cells(cells, SheetExtent{0, 0, 5, 0}, config_for(out, 2));
  ASSERT_TRUE(run.status);
  EXPECT_EQ(run.total_rows, 4u);
  // Batches can reach the writer in any order, but each holds its own rows.
  EXPECT_NE(run.stdout_text.find("batch 0 (2 rows)"), std::string::npos) << run.stdout_text;
  EXPECT_NE(run.stdout_text.find("batch 1 (2 rows)"), std::string::npos) << run.stdout_text;
  EXPECT_NE(run.stdout_text.find("batch 2 (1 rows). Total written: 5\n"), std::string::npos)
      << run.stdout_text;
  EXPECT_EQ(dump_parquet(out), R"({"columns":["n"],"rows":[["1"],["2"],["3"],["4"],["5"]]})");
}

// A row that comes back within a chunk leaves that chunk's batch short of
// batch-size rows. Every row group but the last still holds batch-size rows,
// so from there on row groups straddle batches: those batches must reach
// the writer as rows, not as row groups the workers encoded on their own.
TEST(SheetConverter, ARowThatComesBackStillGivesFullRowGroups) {
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  // Chunks of three row starts: rows 1-3 | 4, 5, 4 again | 6-8 | 9.
  const std::vector<Cell> cells = {
      {0, 0, "n"}, {0, 1, "m"}, {1, 0, "1"}, {2, 0, "2"}, {3, 0, "3"}, {4, 0, "4"}, {5, 0, "5"},
      {4, 1, "4b"}, {6, 0, "6"}, {7, 0, "7"}, {8, 0, "8"}, {9, 0, "9"},
  };
  const ConverterRun run = convert_cells(cells, SheetExtent{0, 0, 9, 1}, config_for(out, 3));
  ASSERT_TRUE(run.status) << run.status.error().chain();
  EXPECT_NE(run.stdout_text.find("batch 1 (2 rows)"), std::string::npos) << run.stdout_text;
  EXPECT_NE(run.stdout_text.find("Total written: 9\n"), std::string::npos) << run.stdout_text;
  EXPECT_EQ(dump_parquet(out),
            R"({"columns":["n","m"],"rows":[["1",null],["2",null],["3",null],["4","4b"],["5",null],)"
            R"(["6",null],["7",null],["8",null],["9",null]]})");
  constexpr std::int16_t kRowGroups = 4, kGroupRows = 3;
  const auto footer = test_support::read_footer(test_support::read_file_bytes(out));
  std::vector<std::int64_t> group_rows;
  for (const auto& group : footer.at(kRowGroups).list) {
    group_rows.push_back(group.at(kGroupRows).integer);
  }
  EXPECT_EQ(group_rows, (std::vector<std::int64_t>{3, 3, 3}));
}

}  // namespace
}  // namespace gridpack
