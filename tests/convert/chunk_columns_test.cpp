// Both layouts of a chunk must give the same columns: lay_out (rows by rank,
// cells bucketed by column) and lay_out_values, which writes a chunk whose
// rows come in order straight into a table of columns, block by block when
// the table would be large. This executable links a text column limit of
// 64 KiB (small_text_column_limit.cpp), so the limit check can be reached.
#include "convert/chunk_columns.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/chunk_of.hpp"

namespace gridpack {
namespace {

using test_support::chunk_of;
using test_support::shared_cell;
using test_support::table_of;
using test_support::TestCell;

// A column as optional texts, with the key of each value (kNullKey for a
// null), so that a value keyed as a table entry and the same text without
// its key tell apart.
struct Value {
  std::optional<std::string> text;
  std::uint32_t key = TextRef::kNullKey;
  bool operator==(const Value&) const = default;
};
using Column = std::vector<Value>;

Column column_of(std::span<const TextRef> values) {
  Column column;
  for (const TextRef& value : values) {
    column.push_back(Value{value.is_null() ? std::nullopt : std::optional<std::string>(value.view()), value.key()});
  }
  return column;
}

Value text(std::string t) { return Value{std::move(t), TextRef::kTextKey}; }
Value entry(std::uint32_t index, std::string t) { return Value{std::move(t), index + TextRef::kFirstEntryKey}; }
const Value null{};

// Cells for `rows` rows of `columns` columns in which cell (r, c) is
// present when (r + c) % step == 0, every fifth one shared; rows ascending.
std::vector<TestCell> grid(std::uint32_t rows, std::uint32_t columns, std::uint32_t step) {
  std::vector<TestCell> cells;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      if ((r + c) % step != 0) continue;
      if ((r * columns + c) % 5 == 0) {
        cells.push_back(shared_cell(r, c, (r + c) % 3));
      } else {
        cells.emplace_back(r, c, std::to_string(r) + ":" + std::to_string(c));
      }
    }
  }
  return cells;
}

TEST(ChunkColumns, LaidOutAsValuesEveryColumnMatchesTheGeneralLayout) {
  struct Case {
    const char* name;
    std::uint32_t first_column;
    std::uint64_t column_count;
    std::vector<TestCell> cells;
    std::vector<Column> expected;  // Left empty for the large cases: the general layout decides.
  } cases[] = {
      {"rows in order, shared and inline cells", 0, 2,
       {shared_cell(0, 0, 1), {0, 1, "b"}, {1, 1, "d"}, shared_cell(3, 0, 0)},
       {{entry(1, "beta"), null, entry(0, "alpha")}, {text("b"), text("d"), null}}},
      {"the same cells with rows out of order", 0, 2,
       {shared_cell(3, 0, 0), {1, 1, "d"}, shared_cell(0, 0, 1), {0, 1, "b"}},
       {{entry(1, "beta"), null, entry(0, "alpha")}, {text("b"), text("d"), null}}},
      {"the last cell for a place wins, in a row split by another row's cells", 0, 2,
       {{0, 0, "first"}, shared_cell(0, 0, 1), {0, 1, "x"}, {0, 1, "y"}, {2, 1, "z"}, {0, 1, "late"}},
       {{entry(1, "beta"), null}, {text("late"), text("z")}}},
      {"the last cell for a place wins when its row's cells follow one another", 0, 1,
       {{4, 0, "a"}, shared_cell(4, 0, 0), {4, 0, ""}, {5, 0, "b"}, {5, 0, "c"}},
       {{text(""), text("c")}}},
      {"cells outside the columns give rows of nulls", 1, 2,
       {{0, 0, "left"}, {1, 1, "in"}, {2, 3, "right"}, {3, 4294967295u, "far"}},
       {{null, text("in"), null, null}, {null, null, null, null}}},
      {"columns counted from a first column past the cells' own", 5, 1,
       {{0, 0, "a"}, {1, 1, "b"}},
       {{null, null}}},
      {"an empty chunk", 0, 3, {}, {{}, {}, {}}},
      {"no columns", 0, 0, {{0, 0, "a"}}, {}},
      // Too many values for one table of 64 Ki values with four values a
      // cell: filled in two blocks of columns.
      {"a table in blocks of columns", 3, 300, grid(300, 310, 6), {}},
      // Too sparse for a table in eight blocks: the general layout.
      {"a sparse chunk", 0, 1000, grid(1000, 1000, 997), {}},
      {"a dense chunk in one table", 0, 20, grid(3000, 20, 1), {}},
  };
  const SharedStringTable table = table_of({"alpha", "beta", "gamma"});
  // One layout serves every case, as a worker's does.
  ChunkColumns values;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellChunk chunk = chunk_of(0, c.cells, &table);
    ChunkColumns general(chunk, c.column_count, c.first_column);
    values.lay_out_values(chunk, c.column_count, c.first_column);
    ASSERT_EQ(values.row_count(), general.row_count());
    EXPECT_TRUE(values.check_text_limit());
    std::vector<TextRef> refs;
    for (const bool backwards : {false, true}) {
      std::vector<Column> from_values(c.column_count);
      std::vector<Column> from_general(c.column_count);
      for (std::uint64_t n = 0; n < c.column_count; ++n) {
        const std::uint64_t k = backwards ? c.column_count - 1 - n : n;
        from_values[k] = column_of(values.column_values(k));
        general.column_refs(k, refs);
        from_general[k] = column_of(refs);
        EXPECT_EQ(values.text_bytes_bound(k), general.text_bytes_bound(k)) << "column " << k;
      }
      EXPECT_EQ(from_values, from_general) << (backwards ? "columns asked for last to first" : "columns in order");
      if (!c.expected.empty() || c.column_count == 0) {
        EXPECT_EQ(from_values, c.expected);
      }
    }
  }
}

TEST(ChunkColumns, TextLimitCountsOnlyTheCellsThatStayInEitherLayout) {
  const std::string big(40 * 1024, 'x');  // Two pass this executable's 64 KiB; one does not.
  struct Case {
    const char* name;
    std::vector<TestCell> cells;
    bool fits;
  } cases[] = {
      {"two big texts in one column", {{0, 0, big}, {1, 0, big}}, false},
      {"a big text replaced by another for the same place", {{0, 0, big}, {0, 1, "a"}, {0, 0, big}}, true},
      {"the same, rows out of order", {{1, 0, "b"}, {0, 0, big}, {0, 0, big}}, true},
      {"big texts in two columns", {{0, 0, big}, {0, 1, big}}, true},
  };
  ChunkColumns values;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellChunk chunk = chunk_of(0, c.cells);
    ChunkColumns general(chunk, 2, 0);
    values.lay_out_values(chunk, 2, 0);
    EXPECT_EQ(general.check_text_limit().has_value(), c.fits);
    EXPECT_EQ(values.check_text_limit().has_value(), c.fits);
    if (!c.fits) continue;
    for (std::uint64_t k = 0; k < 2; ++k) {
      std::vector<TextRef> refs;
      general.column_refs(k, refs);
      EXPECT_EQ(column_of(values.column_values(k)), column_of(refs)) << "column " << k;
    }
  }
}

}  // namespace
}  // namespace gridpack
