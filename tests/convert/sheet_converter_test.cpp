/*
 * Checks how header texts become column names, and how the converter behaves at its limits: a
 * refused setting, an output that cannot be created, destruction without finish, and a huge
 * extent. The naming tests call make_column_names directly, first on chosen rows and then on every
 * short combination of colliding texts, with counted_names as the reference where simple counting
 * suffices. The converter tests mostly go through convert_cells, which destroys the converter
 * before its printed text is read. The test of an unfinished converter drives it by hand, because
 * convert_cells would call finish.
 */
#include "convert/sheet_converter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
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
  // Keyed by sheet column, while defaults are numbered by position: with first_column 4, key 5 is
  // position 1, so its neighbours are Field_0 and Field_2.
  std::map<std::uint32_t, std::string> header;
  std::uint64_t column_count;
  std::uint32_t first_column;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ColumnNamesRow& c, std::ostream* os) { *os << c.name; }

const ColumnNamesRow kColumnNamesRows[] = {
      {"empty and missing cells get Field_ and their position", {{0, "a"}, {1, ""}, {3, "b"}}, 4, 0,
       {"a", "Field_1", "Field_2", "b"}},
      {"position counts from the first column, not the sheet column", {{5, "x"}}, 3, 4,
       {"Field_0", "x", "Field_2"}},
      {"repeated names are numbered", {{0, "id"}, {1, "id"}, {2, "id"}}, 3, 0, {"id", "id_2", "id_3"}},
      {"a suffix skips a name the header row holds later", {{0, "a"}, {1, "a"}, {2, "a_2"}}, 3, 0,
       {"a", "a_3", "a_2"}},
      {"a suffix skips a name the header row holds earlier", {{0, "a"}, {1, "a_2"}, {2, "a"}}, 3, 0,
       {"a", "a_2", "a_3"}},
      {"further repeats go on past the skipped suffix", {{0, "a"}, {1, "a"}, {2, "a_2"}, {3, "a"}}, 4, 0,
       {"a", "a_3", "a_2", "a_4"}},
      {"a renamed name repeated gets its own suffix", {{0, "a"}, {1, "a"}, {2, "a_2"}, {3, "a_2"}}, 4, 0,
       {"a", "a_3", "a_2", "a_2_2"}},
      {"a suffix skips a default name", {{0, "Field"}, {1, "Field"}}, 3, 0, {"Field", "Field_3", "Field_2"}},
      {"a default can collide with a given name", {{0, ""}, {1, "Field_0"}}, 2, 0,
       {"Field_0", "Field_0_2"}},
      {"a default repeated skips a given name", {{0, ""}, {1, "Field_0"}, {2, "Field_0_2"}}, 3, 0,
       {"Field_0", "Field_0_3", "Field_0_2"}},
      {"names differing in letter case are two names", {{0, "A"}, {1, "a"}}, 2, 0, {"A", "a"}},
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

// The names numbering each repeat by its count ("a", "a", "a" give "a",
// "a_2", "a_3"), which rows whose numbered names collide with no other name
// still get.
std::vector<std::string> counted_names(const std::vector<std::string>& names) {
  std::map<std::string, int> count;
  std::vector<std::string> result;
  for (const std::string& name : names) {
    // The first occurrence counts as 1 and keeps its name; the second gets "_2". Other names are
    // not consulted, so "a", "a", "a_2" gives "a", "a_2", "a_2", with a duplicate.
    const int n = ++count[name];
    result.push_back(n == 1 ? name : name + "_" + std::to_string(n));
  }
  return result;
}

// Every header row of up to five cells over texts chosen to collide: the
// names are all different, each text keeps its name where it first occurs,
// and a row whose counted names are already all different gets exactly
// those.
TEST(ColumnNames, AllDifferentAndUnchangedWhereTheyWere) {
  // "a_2" and "a_3" are what repeats of "a" would be called, and "a_2_2" what a repeat of "a_2"
  // would. The empty text takes a default name, which in the second column collides with
  // "Field_1".
  const std::string texts[] = {"a", "a_2", "a_3", "", "Field_1", "a_2_2"};
  constexpr std::size_t kTexts = std::size(texts);
  for (std::uint64_t columns = 1; columns <= 5; ++columns) {
    std::uint64_t rows = 1;
    // Ends as 6 to the power of `columns`: 6 rows for one column, 7776 for five.
    for (std::uint64_t i = 0; i < columns; ++i) rows *= kTexts;
    for (std::uint64_t row = 0; row < rows; ++row) {
      std::map<std::uint32_t, std::string> header;
      std::vector<std::string> defaulted;
      // Reads `row` as a base-6 number, lowest digit first. For two columns, row 9 gives 9 % 6 =
      // 3, the empty text, then 9 / 6 = 1, "a_2"; `defaulted` is then "Field_0", "a_2".
      for (std::uint64_t i = 0, rest = row; i < columns; ++i, rest /= kTexts) {
        const std::string& text = texts[rest % kTexts];
        header[static_cast<std::uint32_t>(i)] = text;
        defaulted.push_back(text.empty() ? "Field_" + std::to_string(i) : text);
      }
      const std::vector<std::string> names = make_column_names(header, columns, 0);
      std::string shown;
      for (const std::string& name : defaulted) shown += "[" + name + "]";
      SCOPED_TRACE(shown);
      // Must stop the test on a mismatch, since the loop below indexes `defaulted` by the size of
      // `names`.
      ASSERT_EQ(names.size(), columns);
      const std::set<std::string> distinct(names.begin(), names.end());
      EXPECT_EQ(distinct.size(), names.size());
      std::set<std::string> met;
      for (std::size_t i = 0; i < names.size(); ++i) {
        // True only where a text first occurs; repeats are left to the distinctness check above.
        if (met.insert(defaulted[i]).second) {
          EXPECT_EQ(names[i], defaulted[i]);
        }
      }
      const std::vector<std::string> counted = counted_names(defaulted);
      // Where counting yields a duplicate it is no valid reference, so the comparison is skipped.
      if (std::set<std::string>(counted.begin(), counted.end()).size() == counted.size()) {
        EXPECT_EQ(names, counted);
      }
    }
  }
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
  // The folder is never made, so creating the file fails.
  const std::string out = dir.path("missing-folder/out.parquet");
  // Few rows: the writer's own error comes back from finish.
  const ConverterRun small = convert_cells({{0, 0, "h"}, {1, 0, "v"}}, SheetExtent{0, 0, 1, 0}, config_for(out));
  ASSERT_FALSE(small.status);
  EXPECT_EQ(small.status.error().message(), "Failed to create output file");
  EXPECT_EQ(small.status.error().kind(), ErrorKind::output);
  // The header is reported although the output fails; no writer line follows, as no batch was
  // written.
  EXPECT_EQ(small.stdout_text, "Sheet dimensions: rows 0-1, cols 0-0\nFound headers: 1 columns\n");

  // Many chunks: once the workers have stopped, sending fails first.
  std::vector<Cell> cells = {{0, 0, "h"}};
  for (std::uint32_t row = 1; row <= 20000; ++row) cells.push_back({row, 0, "v"});
  const ConverterRun large = convert_cells(cells, SheetExtent{0, 0, 20000, 0}, config_for(out, 1));
  ASSERT_FALSE(large.status);
  // Thread timing decides whether a send or finish meets the failure first, so both messages are
  // accepted.
  EXPECT_TRUE(large.status.error().message() == "Worker channel closed" ||
              large.status.error().message() == "Failed to create output file")
      << large.status.error().message();
  // Either way the error is the output's.
  EXPECT_EQ(large.status.error().kind(), ErrorKind::output) << large.status.error().chain();
}

// A sink that notes every line reported after the test says the converter
// is gone.
class WatchingSink final : public ProgressSink {
 public:
  void progress(std::string_view line) override { note(line); }
  void warning(std::string_view line) override { note(line); }
  // Atomic, like the counters, because lines can come from the converter's threads while the test
  // thread sets or reads them.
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
    // With a batch size of 1 each data row is a chunk of its own, so there is plenty of work for
    // the threads when the converter is dropped.
    auto converter = SheetConverter::create(config_for(out, 1), SheetExtent{0, 0, 4000, 1}, sink);
    ASSERT_TRUE(converter);
    for (std::uint32_t row = 0; row <= 4000; ++row) {
      ASSERT_TRUE((*converter)->process_cell(row, 0, "v"));
      ASSERT_TRUE((*converter)->process_cell(row, 1, "w"));
    }
  }
  // Set only after the scope has destroyed the converter, so a line counted from here on comes
  // from a thread that outlived it.
  sink.converter_gone = true;
  // The workers and the writer were joined: none of them reports anything
  // any more, and the writer left no complete-looking file.
  EXPECT_GE(sink.lines.load(), 2);
  std::ifstream in(out, std::ios::binary);
  // A file that was never created reads as empty and passes too. A finished Parquet file ends with
  // the magic bytes PAR1.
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
  // Success is the proof: reserving for the full extent would mean 2^54 values, while only two
  // cells arrive.
  ASSERT_TRUE(run.status) << run.status.error().chain();
  // Only column 0 has a header cell; the other 16383 columns are counted all the same.
  EXPECT_NE(run.stdout_text.find("Found headers: 16384 columns\n"), std::string::npos);
}

}  // namespace
}  // namespace gridpack
