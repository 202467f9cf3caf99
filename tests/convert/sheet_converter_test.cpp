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

#include "convert/parquet_dump.hpp"
#include "parquet/thrift_compact_reader.hpp"
#include "support/recording_sink.hpp"
#include "support/row_name.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

using test_support::TempDir;

// A cell with its text, or, when `shared` is set, naming that entry of the
// converter's shared-string table.
struct Cell {
  Cell(std::uint32_t row, std::uint32_t col, std::string text, std::optional<std::uint32_t> shared = std::nullopt)
      : row(row), col(col), text(std::move(text)), shared(shared) {}

  std::uint32_t row;
  std::uint32_t col;
  std::string text;
  std::optional<std::uint32_t> shared;
};

struct ConverterRun {
  Status status;
  std::string stdout_text;
  std::uint64_t total_rows = 0;
};

// Feeds the cells through a converter as a conversion does, capturing what
// it prints.
ConverterRun convert_cells(const std::vector<Cell>& cells, SheetExtent extent, ConversionConfig config,
                           const SharedStringTable* strings = nullptr) {
  ConverterRun run;
  test_support::RecordingSink sink;
  auto converter = SheetConverter::create(config, extent, sink, strings);
  if (!converter) {
    run.status = gridpack::unexpected(converter.error());
  } else {
    for (const Cell& cell : cells) {
      run.status = cell.shared ? (*converter)->process_cell(cell.row, cell.col, SharedStringRef{*cell.shared})
                               : (*converter)->process_cell(cell.row, cell.col, cell.text);
      if (!run.status) break;
    }
    if (run.status) run.status = (*converter)->finish();
    run.total_rows = (*converter)->total_rows();
  }
  if (converter) converter->reset();  // Joins its threads before the sink is read.
  run.stdout_text = sink.progress_text();
  return run;
}

ConversionConfig config_for(const std::string& output, std::uint64_t batch_size = 5000,
                            std::uint64_t skip_rows = 0) {
  ConversionConfig config;
  config.input_path = "in.xlsx";
  config.output_path = output;
  config.batch_size = batch_size;
  config.skip_rows = skip_rows;
  return config;
}

struct ColumnNamesRow {
  const char* name;
  std::map<std::uint32_t, std::string> header;
  std::uint64_t column_count;
  std::uint32_t first_column;
  std::vector<std::string> expected;
};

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
  const auto footer = parquet::testing::read_footer(parquet::testing::read_file_bytes(out));
  std::vector<std::int64_t> group_rows;
  for (const auto& group : footer.at(kRowGroups).list) {
    group_rows.push_back(group.at(kGroupRows).integer);
  }
  EXPECT_EQ(group_rows, (std::vector<std::int64_t>{3, 3, 3}));
}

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
