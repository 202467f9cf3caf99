// The cells of one chunk laid out as the columns of its batch: which cell,
// if any, gives each output row its value in each output column. Both ways
// of building a batch start here: copying the texts into columns
// (lay_out, then for_each_row), and handing each column's values over by
// reference to be encoded at once (lay_out_values, then column_values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "columnar/text_ref.hpp"
#include "convert/cell_chunk.hpp"
#include "convert/rendered_texts.hpp"
#include "core/compiler.hpp"
#include "core/dcheck.hpp"
#include "core/error.hpp"

namespace gridpack {

// Rows are the chunk's distinct sheet rows in ascending order; column k
// holds, for each row, the last cell of that row in sheet column
// first_column + k (32-bit wrapping addition), or none. Cells in other
// columns contribute nothing but still give their row an output row.
// REQUIRES: the chunk outlives its layout (until the next lay_out) and is
// not changed meanwhile.
class ChunkColumns {
 public:
  static constexpr std::uint32_t kNoCell = UINT32_MAX;
  // The most values a table of columns laid out by lay_out_values holds at
  // once (4 MiB of them: no more than the buckets of lay_out hold for a
  // million cells, so that a worker's memory does not grow with it; a
  // default batch of 20 columns fits in one pass), and the most passes over
  // the cells it may take to fill the columns block by block; a chunk that
  // needs more is laid out by lay_out.
  static constexpr std::size_t kMaxTableValues = std::size_t{1} << 18;
  static constexpr std::size_t kMaxTablePasses = 8;

  ChunkColumns() = default;
  ChunkColumns(const CellChunk& chunk, std::uint64_t column_count, std::uint32_t first_column) {
    lay_out(chunk, column_count, first_column);
  }

  // Lays out `chunk` in place of the chunk before, keeping the storage, so
  // that a worker's layouts cost no allocation once it has one.
  void lay_out(const CellChunk& chunk, std::uint64_t column_count, std::uint32_t first_column);

  // Lays out `chunk` for column_values. A chunk whose rows come in
  // ascending order (each row's cells one after another, as in every chunk
  // that is a whole row group) is written straight into a table of values
  // by column in one pass over its cells, in blocks of columns when the
  // table would pass kMaxTableValues or four values per cell; any other
  // chunk is laid out as lay_out does and each column is gathered from its
  // cells when asked for. Either way the storage is kept for the next one.
  void lay_out_values(const CellChunk& chunk, std::uint64_t column_count, std::uint32_t first_column);

  // Column k's values, by reference into the chunk and its shared-string
  // table, or into the texts rendered for them: the same values
  // column_refs gives. They stay valid until the
  // next call or layout. REQUIRES: the last layout was lay_out_values, and
  // k is below its column count.
  std::span<const TextRef> column_values(std::uint64_t k);

  std::size_t row_count() const { return row_count_; }

  // The bytes of column k's texts, counting cells that a later one replaces,
  // cut at text_column_limit(): enough to reserve for the column, and below
  // the limit only when the column's texts are.
  std::size_t text_bytes_bound(std::uint64_t k) const { return column_bytes_[k]; }

  // Calls visit(cell, run) for every row in ascending order with the index
  // of the chunk cell that gives column k its value in that row and the
  // index of the run that holds it, or with kNoCell (and a run to ignore).
  // REQUIRES: the chunk was laid out by lay_out, or by lay_out_values
  // without a table (column_values then calls column_refs).
  template <typename Visit>
  void for_each_row(std::uint64_t k, Visit&& visit) const {
    GRIDPACK_DCHECK(!std::holds_alternative<ValueTable>(layout_));
    if (std::holds_alternative<RowsInOrder>(layout_)) {
      for_each_row_of<RowsInOrder>(k, visit);
    } else {
      for_each_row_of<RowsByRank>(k, visit);
    }
  }

  // Fails with "Text column too large for 32-bit offsets" when the texts of
  // some column pass text_column_limit(), as building it would.
  Status check_text_limit() const;

  // Column k's values, by reference into the chunk and its shared-string
  // table, or into texts rendered for them that stay valid until the next
  // call or layout, replacing the contents of `out`. REQUIRES: as
  // for_each_row.
  void column_refs(std::uint64_t k, std::vector<TextRef>& out);

 private:
  // The layouts a chunk may have. Each is a value replaced whole by the
  // next layout; the buffers below keep their storage from one to the next.
  //
  // Laid out by lay_out, every row's cells one after another, rows
  // ascending (as in a chunk that is a whole row group): output row r is
  // cells [row_end_[r - 1], row_end_[r]), and a cell's run is found by
  // walking the runs forward; neither rank nor run is kept per cell.
  struct RowsInOrder {
    // Whether `cell` lies in output row r. REQUIRES: cell lies in row r or later.
    static bool in_row(const ChunkColumns& c, std::uint32_t cell, std::uint32_t r) {
      return cell < c.row_end_[r];
    }
    // Moves `row` and `run` forward to those of `cell`. REQUIRES: cells
    // come in ascending order.
    static void place(const ChunkColumns& c, std::uint32_t cell, std::uint32_t& row, std::uint32_t& run) {
      while (c.row_end_[row] <= cell) ++row;
      run = c.run_from(run, cell);
    }
    static std::uint32_t run_of(const ChunkColumns& c, std::uint32_t from, std::uint32_t cell) {
      return c.run_from(from, cell);
    }
    static void prefetch_place(const ChunkColumns&, std::uint32_t) {}
  };
  // Laid out by lay_out, rows that came back out of order: rank_of_cell_
  // and run_of_cell_ give each cell's output row and run.
  struct RowsByRank {
    static bool in_row(const ChunkColumns& c, std::uint32_t cell, std::uint32_t r) {
      return c.rank_of_cell_[cell] == r;
    }
    static void place(const ChunkColumns& c, std::uint32_t cell, std::uint32_t& row, std::uint32_t& run) {
      row = c.rank_of_cell_[cell];
      run = c.run_of_cell_[cell];
    }
    static std::uint32_t run_of(const ChunkColumns& c, std::uint32_t, std::uint32_t cell) {
      return c.run_of_cell_[cell];
    }
    static void prefetch_place(const ChunkColumns& c, std::uint32_t cell) {
      prefetch(&c.rank_of_cell_[cell]);
      prefetch(&c.run_of_cell_[cell]);
    }
  };
  // Laid out by lay_out_values, rows ascending, into table_: columns
  // [first, first + width) of the batch, each row_count_ values.
  struct ValueTable {
    std::uint64_t first = 0;
    std::uint64_t width = 0;
  };
  using Layout = std::variant<RowsInOrder, RowsByRank, ValueTable>;

  // for_each_row for a chunk laid out as `RowLayout`.
  template <typename RowLayout, typename Visit>
  void for_each_row_of(std::uint64_t k, Visit& visit) const {
    auto next = bucket_.begin() + bucket_start_[k];
    const auto end = bucket_.begin() + bucket_start_[k + 1];
    std::uint32_t run = 0;
    for (std::uint32_t r = 0; r < row_count_; ++r) {
      std::uint32_t chosen = kNoCell;
      while (next != end && RowLayout::in_row(*this, *next, r)) chosen = *next++;
      if (chosen != kNoCell) run = RowLayout::run_of(*this, run, chosen);
      visit(chosen, run);
    }
  }

  // column_refs for a chunk laid out as `RowLayout`.
  template <typename RowLayout>
  void column_refs_of(std::uint64_t k, std::vector<TextRef>& out);

  // Fills table_ with columns [first, first + table.width) (fewer at the
  // end), in one pass over the chunk's cells, and sets table.first; with
  // kCountBytes, adds every in-range cell's text size to column_bytes_ on
  // the way. kWholeTable tells that the block holds every column.
  template <bool kCountBytes, bool kWholeTable>
  void fill_table(ValueTable& table, std::uint64_t first);

  // Whether every row's cells follow one another, rows ascending, as in a
  // chunk that is a whole row group, setting row_end_ for RowsInOrder.
  bool lay_out_rows_in_order(std::span<const RowRun> runs, std::size_t cell_count);

  // The run that holds `cell`, searched forward from run `from`.
  // REQUIRES: the cell lies in run `from` or a later one.
  std::uint32_t run_from(std::uint32_t from, std::uint32_t cell) const {
    while (chunk_->run_end(from) <= cell) ++from;
    return from;
  }

  const CellChunk* chunk_ = nullptr;
  std::uint64_t column_count_ = 0;
  std::uint32_t first_column_ = 0;
  std::size_t row_count_ = 0;
  Layout layout_;
  // A ValueTable's columns; in the other layouts, the last column
  // column_values gathered.
  std::vector<TextRef> table_;
  std::vector<std::uint32_t> row_end_;       // RowsInOrder: per row, past its last cell.
  std::vector<std::uint32_t> rank_of_cell_;  // RowsByRank: per cell, its row's output rank,
  std::vector<std::uint32_t> run_of_cell_;   // and the run that holds it.
  std::vector<std::uint32_t> bucket_start_;  // Per column: where its cells start in bucket_.
  std::vector<std::uint32_t> bucket_;        // In-range cells by column, each in rank order.
  std::vector<std::size_t> column_bytes_;
  // The texts rendered for the values in table_ (numbers, mostly), and
  // the scratch text lay_out measures a rendered text in.
  RenderedTexts rendered_;
  std::string scratch_;
};

}  // namespace gridpack
