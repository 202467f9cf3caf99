// The cells of one chunk laid out as the columns of its batch: which cell,
// if any, gives each output row its value in each output column. Both ways
// of building a batch start here: copying the texts into columns
// (lay_out, then for_each_row), and handing each column's values over by
// reference to be encoded at once (lay_out_values, then column_values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "columnar/text_ref.hpp"
#include "convert/cell_chunk.hpp"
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
  // table: the same values column_refs gives. They stay valid until the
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
    GRIDPACK_DCHECK(!table_mode_);
    auto next = bucket_.begin() + bucket_start_[k];
    const auto end = bucket_.begin() + bucket_start_[k + 1];
    std::uint32_t run = 0;
    for (std::uint32_t r = 0; r < row_count_; ++r) {
      std::uint32_t chosen = kNoCell;
      if (rows_in_order_) {
        while (next != end && *next < row_end_[r]) chosen = *next++;
        if (chosen != kNoCell) run = run_from(run, chosen);
      } else {
        while (next != end && rank_of_cell_[*next] == r) chosen = *next++;
        if (chosen != kNoCell) run = run_of_cell_[chosen];
      }
      visit(chosen, run);
    }
  }

  // Fails with "Text column too large for 32-bit offsets" when the texts of
  // some column pass text_column_limit(), as building it would.
  Status check_text_limit() const;

  // Column k's values, by reference into the chunk and its shared-string
  // table, replacing the contents of `out`. REQUIRES: as for_each_row.
  void column_refs(std::uint64_t k, std::vector<TextRef>& out) const;

 private:
  // Fills table_ with columns [first, first + table_width_) (fewer at the
  // end), in one pass over the chunk's cells; with kCountBytes, adds every
  // in-range cell's text size to column_bytes_ on the way. kWholeTable
  // tells that the block holds every column.
  template <bool kCountBytes, bool kWholeTable>
  void fill_table(std::uint64_t first);

  // Whether every row's cells follow one another, rows ascending, as in a
  // chunk that is a whole row group: output row r is then cells
  // [row_end_[r - 1], row_end_[r]), and neither rank nor run is kept per
  // cell.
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
  bool rows_in_order_ = false;
  // Laid out by lay_out_values into table_: columns [table_first_,
  // table_first_ + table_width_) of the batch, each row_count_ values.
  // Otherwise table_ holds the last column column_values gathered.
  bool table_mode_ = false;
  std::uint64_t table_first_ = 0;
  std::uint64_t table_width_ = 0;
  std::vector<TextRef> table_;
  std::vector<std::uint32_t> row_end_;       // When rows_in_order_: per row, past its last cell.
  std::vector<std::uint32_t> rank_of_cell_;  // Otherwise: per cell, its row's output rank,
  std::vector<std::uint32_t> run_of_cell_;   // and the run that holds it.
  std::vector<std::uint32_t> bucket_start_;  // Per column: where its cells start in bucket_.
  std::vector<std::uint32_t> bucket_;        // In-range cells by column, each in rank order.
  std::vector<std::size_t> column_bytes_;
};

}  // namespace gridpack
