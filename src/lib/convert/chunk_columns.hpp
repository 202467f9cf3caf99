// The cells of one chunk laid out as the columns of its batch: which cell,
// if any, gives each output row its value in each output column. Both ways
// of building a batch start here: copying the texts into columns, and
// handing each column's values over by reference to be encoded at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "columnar/text_ref.hpp"
#include "convert/cell_chunk.hpp"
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

  ChunkColumns() = default;
  ChunkColumns(const CellChunk& chunk, std::uint64_t column_count, std::uint32_t first_column) {
    lay_out(chunk, column_count, first_column);
  }

  // Lays out `chunk` in place of the chunk before, keeping the storage, so
  // that a worker's layouts cost no allocation once it has one.
  void lay_out(const CellChunk& chunk, std::uint64_t column_count, std::uint32_t first_column);

  std::size_t row_count() const { return row_count_; }

  // The bytes of column k's texts, counting cells that a later one replaces,
  // cut at text_column_limit(): enough to reserve for the column, and below
  // the limit only when the column's texts are.
  std::size_t text_bytes_bound(std::uint64_t k) const { return column_bytes_[k]; }

  // Calls visit(cell, run) for every row in ascending order with the index
  // of the chunk cell that gives column k its value in that row and the
  // index of the run that holds it, or with kNoCell (and a run to ignore).
  template <typename Visit>
  void for_each_row(std::uint64_t k, Visit&& visit) const {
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
  // table, replacing the contents of `out`.
  void column_refs(std::uint64_t k, std::vector<TextRef>& out) const;

 private:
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
  std::size_t row_count_ = 0;
  bool rows_in_order_ = false;
  std::vector<std::uint32_t> row_end_;       // When rows_in_order_: per row, past its last cell.
  std::vector<std::uint32_t> rank_of_cell_;  // Otherwise: per cell, its row's output rank,
  std::vector<std::uint32_t> run_of_cell_;   // and the run that holds it.
  std::vector<std::uint32_t> bucket_start_;  // Per column: where its cells start in bucket_.
  std::vector<std::uint32_t> bucket_;        // In-range cells by column, each in rank order.
  std::vector<std::size_t> column_bytes_;
};

}  // namespace gridpack
