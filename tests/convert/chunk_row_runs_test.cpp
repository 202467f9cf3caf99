// A row whose cells carry more than one run may hold is split into several
// runs; its cells must still read back whole and lay out as one row. Runs
// hold 2 GiB in a conversion; this executable links a limit of 10 bytes
// (small_chunk_run_limit.cpp).
#include "convert/cell_chunk.hpp"
#include "convert/chunk_columns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "convert/chunk_of.hpp"

namespace gridpack {
namespace {

using test_support::chunk_of;
using test_support::table_of;

// An entry made as one word must read back field by field, at the ends of
// each field's range.
TEST(ChunkRowRuns, CellEntriesMadeAsOneWordReadBackFieldByField) {
  struct EntryCase {
    std::uint32_t col;
    std::uint32_t end_in_run;
    bool tagged;
  };
  const EntryCase cases[] = {{0, 0, false},          {7, 5, true},           {7, 0x7FFFFFFE, true},
                             {UINT32_MAX, 0x7FFFFFFF, false}, {UINT32_MAX, 0x7FFFFFFF, true}, {1, 1, false}};
  for (const EntryCase& c : cases) {
    const CellEntry entry = make_cell_entry(c.col, c.end_in_run, c.tagged);
    EXPECT_EQ(entry.col, c.col);
    EXPECT_EQ(entry.end_in_run, c.end_in_run) << c.col;
    EXPECT_EQ(entry.tagged, c.tagged ? 1u : 0u) << c.col;
  }
}

// A walk over a run's carried bytes, each cell from the previous one's end,
// reads every kind of cell as ref_of does: texts (empty too) as texts,
// shared cells as the entry their index names.
TEST(ChunkRowRuns, CellsDecodedOnAWalkOverTheirRunReadAsRefOf) {
  struct Cell {
    std::string_view text;  // Carried text, or
    int shared;             // a shared index when not negative.
    std::string_view view;
    std::uint32_t key;
  };
  const SharedStringTable table = table_of({"zero", "one", "", "three"});
  const Cell cases[] = {
      {"abc", -1, "abc", TextRef::kTextKey},    {"", 3, "three", 3 + TextRef::kFirstEntryKey},
      {"", -1, "", TextRef::kTextKey},          {"", 0, "zero", TextRef::kFirstEntryKey},
      {"", 2, "", 2 + TextRef::kFirstEntryKey}, {"0123456789", -1, "0123456789", TextRef::kTextKey},
      {"xy", -1, "xy", TextRef::kTextKey},
  };
  CellChunk chunk;
  chunk.strings = &table;
  RenderedTexts rendered;
  for (std::uint32_t col = 0; const Cell& c : cases) {
    if (c.shared < 0) {
      chunk.append(9, col++, c.text);
    } else {
      chunk.append(9, col++, SharedStringRef{static_cast<std::uint32_t>(c.shared)});
    }
  }
  std::size_t i = 0;
  for (std::uint32_t run = 0; run < chunk.runs.size(); ++run) {
    const char* const run_begin = chunk.carried.view().data() + chunk.runs[run].carried_begin;
    const char* begin = run_begin;
    for (; i < chunk.run_end(run); ++i) {
      const char* const end = run_begin + chunk.cells[i].end_in_run;
      TextRef value;
      CellChunk::read_value(chunk.cells[i], begin, end, chunk.strings, rendered, value);
      EXPECT_EQ(value.view(), cases[i].view) << "cell " << i;
      EXPECT_EQ(value.key(), cases[i].key) << "cell " << i;
      EXPECT_EQ(chunk.ref_of(run, i, rendered).key(), cases[i].key) << "cell " << i;
      EXPECT_EQ(chunk.ref_of(run, i, rendered).view(), cases[i].view) << "cell " << i;
      begin = end;
    }
  }
  EXPECT_EQ(i, std::size(cases));
}

TEST(ChunkRowRuns, ARowCarryingMoreThanARunHoldsIsSplitAndReadsBackWhole) {
  const SharedStringTable table = table_of({"s0", "shared one"});
  ASSERT_EQ(chunk_run_limit(), 10u) << "the test's run limit is not the one linked";
  CellChunk chunk;
  chunk.strings = &table;
  chunk.append(5, 0, "abcdefgh");                  // Run 0: 8 bytes.
  chunk.append(5, 1, SharedStringRef{1});          // Tag and index, 5 more, would make 13: run 1.
  chunk.append(5, 2, "12345");                     // 5 + 5 = 10 fits run 1.
  chunk.append(5, 3, "");                          // Empty: still run 1.
  chunk.append(5, 4, "0123456789");                // A run of its own, full.
  chunk.append(6, 0, "next");                      // Another row.
  chunk.append(6, 2, SharedStringRef{0});

  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (const RowRun& run : chunk.runs) runs.emplace_back(run.row, run.first_cell);
  EXPECT_EQ(runs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 0}, {5, 1}, {5, 4}, {6, 5}}));

  const std::uint32_t run_of_cell[] = {0, 1, 1, 1, 2, 3, 3};
  const std::string_view texts[] = {"abcdefgh", "shared one", "12345", "", "0123456789", "next", "s0"};
  std::string scratch;
  RenderedTexts rendered;
  for (std::size_t i = 0; i < chunk.cells.size(); ++i) {
    EXPECT_EQ(chunk.text_of(run_of_cell[i], i, scratch), texts[i]) << "cell " << i;
    EXPECT_EQ(chunk.ref_of(run_of_cell[i], i, rendered).view(), texts[i]) << "cell " << i;
  }

  // Row 5's three runs make one output row, each cell in its column.
  ChunkColumns layout(chunk, 5, 0);
  ASSERT_EQ(layout.row_count(), 2u);
  std::vector<std::string> rows;
  for (std::uint64_t k = 0; k < 5; ++k) {
    layout.for_each_row(k, [&](std::uint32_t cell, std::uint32_t run) {
      rows.push_back(cell == ChunkColumns::kNoCell ? "(none)" : std::string(chunk.text_of(run, cell, scratch)));
    });
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"abcdefgh", "next", "shared one", "(none)", "12345", "s0", "", "(none)",
                                            "0123456789", "(none)"}));
  std::vector<TextRef> values;
  for (std::uint64_t k : {1, 4}) {
    layout.column_refs(k, values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].view(), texts[k == 1 ? 1 : 4]);
    EXPECT_TRUE(values[1].is_null());
  }
  // Laid out as a table of values, the runs still make two rows.
  ChunkColumns by_value;
  by_value.lay_out_values(chunk, 5, 0);
  ASSERT_EQ(by_value.row_count(), 2u);
  std::vector<std::string> from_table;
  for (std::uint64_t k = 0; k < 5; ++k) {
    for (const TextRef& value : by_value.column_values(k)) {
      from_table.push_back(value.is_null() ? "(none)" : std::string(value.view()));
    }
  }
  EXPECT_EQ(from_table, rows);

  // Row 5 comes back after row 6: laid out by rank, the later cell wins.
  chunk.append(5, 1, "late");
  ChunkColumns back(chunk, 5, 0);
  ASSERT_EQ(back.row_count(), 2u);
  back.column_refs(1, values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].view(), "late");
  EXPECT_TRUE(values[1].is_null());
  back.column_refs(4, values);
  EXPECT_EQ(values[0].view(), "0123456789");
}

}  // namespace
}  // namespace gridpack
