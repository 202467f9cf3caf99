/*
 * Checks how a chunk of loose cells becomes a record batch with rows in ascending order and a
 * fixed range of columns. Each case's cells go through chunk_of into build_record_batch, and
 * rows_of turns the batch back into plain rows for comparison. The batch's storage then returns to
 * a pool that the next build draws on, so cases are not independent: leftovers from one would
 * surface in another. A separate test covers a batch that the columnar layer refuses.
 */
#include "convert/batch_builder.hpp"
#include "convert/chunk_of.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gridpack {
namespace {

using Row = std::vector<std::optional<std::string>>;
using test_support::chunk_of;
using test_support::shared_cell;
using test_support::table_of;
using test_support::TestCell;

// The batch as rows of optional texts, for comparison.
std::vector<Row> rows_of(const RecordBatch& batch) {
  // The row count is known up front, so the walk can go column by column and append: rows[r] ends
  // up with one entry per column, in column order.
  std::vector<Row> rows(batch.num_rows());
  for (std::size_t c = 0; c < batch.num_columns(); ++c) {
    const Utf8Column& column = batch.column(c);
    for (std::size_t r = 0; r < batch.num_rows(); ++r) {
      // Null is asked about first, since a null and an empty text must stay distinct. The explicit
      // optional gives both branches of the conditional one type and copies the text out of the
      // batch.
      rows[r].push_back(column.is_null(r) ? std::nullopt
                                          : std::optional<std::string>(column.value(r)));
    }
  }
  return rows;
}

const std::nullopt_t null = std::nullopt;

// A cell reads as row, column, text; a shared cell has an index into the table in place of the
// text. Only rows that occur in the chunk come out: the single cell in row 2 gives one row, not
// three.
TEST(BuildRecordBatch, Cases) {
  struct Case {
    const char* name;
    // The sheet column that becomes column 0 of the batch. With 2 here and a count of 2, sheet
    // columns 2 and 3 are kept as "c" and "d", and the cells in 1 and 4 are dropped.
    std::uint32_t first_column;
    std::uint64_t column_count;
    std::vector<TestCell> cells;
    std::vector<Row> expected;
  } cases[] = {
      {"rows come out ascending whatever their arrival order", 0, 2,
       {{7, 0, "g"}, {7, 1, "G"}, {5, 0, "e"}, {5, 1, "E"}, {6, 0, "f"}, {6, 1, "F"}},
       {{"e", "E"}, {"f", "F"}, {"g", "G"}}},
      {"a later cell for the same place wins", 0, 1,
       {{1, 0, "first"}, {1, 0, "second"}},
       {{"second"}}},
      {"a later cell wins even when its row came back out of order", 0, 1,
       {{5, 0, "a"}, {6, 0, "x"}, {5, 0, "b"}, {4, 0, "y"}},
       {{"y"}, {"b"}, {"x"}}},
      {"missing cells are null", 0, 3,
       {{2, 1, "mid"}},
       {{null, "mid", null}}},
      {"an empty text is a value, not a null", 0, 2,
       {{0, 0, ""}},
       {{"", null}}},
      {"a row whose cells lie outside the columns still gives a row", 0, 2,
       {{1, 0, "a"}, {2, 5, "far right"}, {3, 1, "b"}},
       {{"a", null}, {null, null}, {null, "b"}}},
      {"columns are counted from the first column", 2, 2,
       {{0, 1, "left of range"}, {0, 2, "c"}, {0, 3, "d"}, {0, 4, "right of range"}},
       {{"c", "d"}}},
      {"cells of a row may arrive in any column order", 0, 3,
       {{0, 2, "z"}, {0, 0, "x"}, {0, 1, "y"}},
       {{"x", "y", "z"}}},
      {"non-ASCII text is kept byte for byte", 0, 1,
       {{0, 0, "Größe 価格 ✓"}},
       {{"Größe 価格 ✓"}}},
      {"an empty chunk gives an empty batch", 0, 2, {}, {}},
      // Shared cells name entries of `table` below.
      {"shared cells give their table's texts, and inline texts around them keep theirs", 0, 4,
       {shared_cell(0, 0, 0), {0, 1, "after"}, shared_cell(0, 2, 3), {0, 3, "42"}},
       {{"alpha", "after", "Größe", "42"}}},
      {"a later cell for the same place wins, whichever kind either is", 0, 4,
       {{0, 0, "inline"}, shared_cell(0, 0, 2), shared_cell(0, 1, 0), {0, 1, "1.5"},
        shared_cell(0, 2, 0), shared_cell(0, 2, 2), shared_cell(0, 3, 1), {0, 3, "x"}},
       {{"beta gamma", "1.5", "beta gamma", "x"}}},
      {"a later cell wins across kinds when rows come back out of order", 0, 2,
       {shared_cell(5, 0, 0), {5, 1, "1.5"}, {6, 0, "inline"}, shared_cell(6, 1, 3), shared_cell(5, 0, 2),
        {4, 1, "7"}, {6, 1, "late"}},
       {{null, "7"}, {"beta gamma", "1.5"}, {"inline", "late"}}},
      {"a shared empty string is an empty value, not a null", 0, 2,
       {shared_cell(0, 0, 1), shared_cell(1, 1, 1)},
       {{"", null}, {null, ""}}},
      {"one index repeated along a row and down a column", 0, 2,
       {shared_cell(0, 0, 2), shared_cell(0, 1, 2), shared_cell(1, 0, 2), shared_cell(2, 0, 2)},
       {{"beta gamma", "beta gamma"}, {"beta gamma", null}, {"beta gamma", null}}},
  };
  // The chunks are given a pointer to this table, so it is declared outside the loop and outlives
  // them. Index 1 is the empty string, which must come out as a value.
  const SharedStringTable table = table_of({"alpha", "", "beta gamma", "Größe"});
  // Each case is built twice, in storage that earlier batches (of this case
  // and the ones before it) handed back: what they held must not show.
  ColumnStoragePool pool;
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < c.column_count; ++i) names.push_back(std::to_string(i));
    for (const char* pass : {"first build", "build in storage handed back"}) {
      auto batch =
          build_record_batch(make_utf8_schema(names), chunk_of(0, c.cells, &table), c.first_column, pool);
      ASSERT_TRUE(batch.has_value()) << c.name << ", " << pass;
      EXPECT_EQ(batch->num_columns(), c.column_count) << c.name << ", " << pass;
      EXPECT_EQ(rows_of(*batch), c.expected) << c.name << ", " << pass;
      // This comes last because it moves the batch away; the checks above need it whole.
      give_back_columns(pool, std::move(*batch));
    }
  }
}

TEST(BuildRecordBatch, RefusalOfTheColumnarLayerIsReported) {
  // The second column's texts pass this executable's 64 KiB per column and
  // batch; the first column's do not.
  ColumnStoragePool pool;
  // One such text fits in a column, but the two add up to 80 KiB, so it is the column's sum that
  // is refused and not a single cell.
  const std::string half(40 * 1024, 'x');
  auto batch = build_record_batch(make_utf8_schema({"small", "large"}),
                                  chunk_of(0, {{0, 0, "a"}, {0, 1, half}, {1, 1, half}}), 0, pool);
  ASSERT_FALSE(batch.has_value());
  EXPECT_EQ(batch.error().message(), "Failed to create record batch");
  // The outer error says which step failed and its cause says why. The null check must stop the
  // test before the cause is dereferenced.
  ASSERT_NE(batch.error().cause(), nullptr);
  EXPECT_EQ(batch.error().cause()->message(), "Text column too large for 32-bit offsets");
}

}  // namespace
}  // namespace gridpack
