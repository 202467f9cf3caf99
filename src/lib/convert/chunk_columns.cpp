#include "convert/chunk_columns.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <span>
#include <string>
#include <unordered_map>

#include "convert/text_column_limit.hpp"
#include "core/compiler.hpp"

namespace gridpack {
namespace {

// Assigns every cell the ascending rank of its row among the chunk's
// distinct rows, and the run that holds it. Runs usually come row by row in
// ascending order, so a row is looked up in a hash map only once the stream
// has gone back to an earlier row.
class RowRanks {
 public:
  RowRanks(const CellChunk& chunk, std::vector<std::uint32_t>& rank_of_cell,
           std::vector<std::uint32_t>& run_of_cell)
      : rank_of_cell_(rank_of_cell) {
    const std::span<const RowRun> runs = chunk.runs;
    const std::size_t cell_count = chunk.cells.size();
    rank_of_cell_.resize(cell_count);
    run_of_cell.resize(cell_count);
    std::unordered_map<std::uint32_t, std::uint32_t> seen;  // Built only when needed.
    bool have_map = false;
    std::uint32_t max_row = 0;
    for (std::uint32_t run = 0; run < runs.size(); ++run) {
      const std::uint32_t row = runs[run].row;
      std::uint32_t index;
      if (!rows_.empty() && row == rows_[last_index_]) {
        index = last_index_;
      } else if (rows_.empty() || row > max_row) {
        index = add_row(row);
        max_row = row;
        if (have_map) seen.emplace(row, index);
      } else {
        if (!have_map) {
          seen.reserve(rows_.size() * 2);
          for (std::uint32_t k = 0; k < rows_.size(); ++k) seen.emplace(rows_[k], k);
          have_map = true;
        }
        auto [it, inserted] = seen.try_emplace(row, static_cast<std::uint32_t>(rows_.size()));
        if (inserted) add_row(row);
        index = it->second;
      }
      last_index_ = index;
      const std::size_t stop = chunk.run_end(run);
      for (std::size_t i = runs[run].first_cell; i < stop; ++i) {
        rank_of_cell_[i] = index;
        run_of_cell[i] = run;
      }
    }
    // First-seen indices become ranks; only needed when a row came back
    // out of order.
    if (!std::is_sorted(rows_.begin(), rows_.end())) {
      std::vector<std::uint32_t> order(rows_.size());
      std::iota(order.begin(), order.end(), 0u);
      std::sort(order.begin(), order.end(),
                [&](std::uint32_t a, std::uint32_t b) { return rows_[a] < rows_[b]; });
      std::vector<std::uint32_t> rank_of_index(rows_.size());
      for (std::uint32_t r = 0; r < order.size(); ++r) rank_of_index[order[r]] = r;
      for (auto& rank : rank_of_cell_) rank = rank_of_index[rank];
    }
  }

  std::size_t row_count() const { return rows_.size(); }

 private:
  std::uint32_t add_row(std::uint32_t row) {
    rows_.push_back(row);
    return static_cast<std::uint32_t>(rows_.size() - 1);
  }

  std::vector<std::uint32_t>& rank_of_cell_;
  std::vector<std::uint32_t> rows_;  // Distinct rows, first-seen order.
  std::uint32_t last_index_ = 0;
};

}  // namespace

void ChunkColumns::lay_out(const CellChunk& chunk, std::uint64_t column_count,
                           std::uint32_t first_column) {
  chunk_ = &chunk;
  column_count_ = column_count;
  first_column_ = first_column;
  const std::span<const CellEntry> cells = chunk.cells;
  const std::span<const RowRun> runs = chunk.runs;
  const bool rows_in_order = lay_out_rows_in_order(runs, cells.size());
  if (rows_in_order) {
    layout_ = RowsInOrder{};
    row_count_ = row_end_.size();
  } else {
    layout_ = RowsByRank{};
    row_count_ = RowRanks(chunk, rank_of_cell_, run_of_cell_).row_count();
  }
  const auto rank = [&](std::uint32_t i) { return rank_of_cell_[i]; };

  // Bucket the in-range cells by output column, keeping arrival order, so
  // each column is then filled in one walk over its own cells.
  // The text bytes of each column, counting cells a later one replaces, as
  // the size to reserve. The count stops at the column limit: shared cells
  // may name one long text many times over, and past the limit the column
  // fails anyway.
  const std::size_t text_limit = text_column_limit();
  bucket_start_.assign(column_count + 1, 0);
  column_bytes_.assign(column_count, 0);
  for (std::uint32_t run = 0; run < runs.size(); ++run) {
    const std::size_t stop = chunk.run_end(run);
    for (std::uint32_t i = runs[run].first_cell; i < stop; ++i) {
      const std::uint32_t k = cells[i].col - first_column;
      if (k < column_count) {
        ++bucket_start_[k + 1];
        column_bytes_[k] = std::min(column_bytes_[k] + chunk.text_of(run, i, scratch_).size(), text_limit);
      }
    }
  }
  std::partial_sum(bucket_start_.begin(), bucket_start_.end(), bucket_start_.begin());
  bucket_.resize(bucket_start_.back());
  auto fill_buckets = [&](auto&& for_each_cell) {
    std::vector<std::uint32_t> fill(bucket_start_.begin(), bucket_start_.end() - 1);
    bool in_rank_order = true;
    for_each_cell([&](std::uint32_t i) {
      const std::uint32_t k = cells[i].col - first_column;
      if (k >= column_count) return;
      const std::uint32_t slot = fill[k]++;
      // Rows in order: arrival order is rank order.
      if (!rows_in_order && slot > bucket_start_[k] && rank(bucket_[slot - 1]) > rank(i)) {
        in_rank_order = false;
      }
      bucket_[slot] = i;
    });
    return in_rank_order;
  };
  const bool in_rank_order = fill_buckets([&](auto&& visit) {
    for (std::uint32_t i = 0; i < cells.size(); ++i) visit(i);
  });
  if (!in_rank_order) {
    // Rows came back out of order: visit the cells sorted by row rank (a
    // stable counting sort, so that the last cell for a place stays last)
    // and every bucket comes out in rank order.
    std::vector<std::uint32_t> rank_start(row_count_ + 1, 0);
    for (std::uint32_t i = 0; i < cells.size(); ++i) ++rank_start[rank(i) + 1];
    std::partial_sum(rank_start.begin(), rank_start.end(), rank_start.begin());
    std::vector<std::uint32_t> by_rank(cells.size());
    for (std::uint32_t i = 0; i < cells.size(); ++i) by_rank[rank_start[rank(i)]++] = i;
    fill_buckets([&](auto&& visit) {
      for (std::uint32_t i : by_rank) visit(i);
    });
  }
}

void ChunkColumns::lay_out_values(const CellChunk& chunk, std::uint64_t column_count,
                                  std::uint32_t first_column) {
  // Rows in ascending order, which row_end_ then counts (none for any
  // other chunk).
  const std::size_t rows = lay_out_rows_in_order(chunk.runs, chunk.cells.size()) ? row_end_.size() : 0;
  if (rows > 0 && column_count > 0) {
    // Blocks of columns as wide as the table's budget allows: up to four
    // values a cell, so that a sparse chunk is not spread over a table of
    // nulls many times its size, and never more than kMaxTableValues.
    const std::size_t budget =
        std::clamp<std::size_t>(chunk.cells.size() * 4, kMaxTableValues / 16, kMaxTableValues);
    const std::uint64_t width = std::clamp<std::uint64_t>(budget / rows, 1, column_count);
    if ((column_count + width - 1) / width <= kMaxTablePasses) {
      chunk_ = &chunk;
      column_count_ = column_count;
      first_column_ = first_column;
      row_count_ = rows;
      ValueTable& table = layout_.emplace<ValueTable>(ValueTable{0, width});
      column_bytes_.assign(column_count, 0);
      if (width == column_count) {
        fill_table<true, true>(table, 0);
      } else {
        fill_table<true, false>(table, 0);
      }
      // As lay_out counts them, cut at the limit. A column that reaches it
      // must be measured without the texts that later cells replace, which
      // only the general layout can tell: the chunk is laid out again.
      const std::size_t text_limit = text_column_limit();
      bool at_limit = false;
      for (std::size_t& bytes : column_bytes_) {
        bytes = std::min(bytes, text_limit);
        at_limit = at_limit || bytes == text_limit;
      }
      if (!at_limit) return;
    }
  }
  lay_out(chunk, column_count, first_column);
}

template <bool kCountBytes, bool kWholeTable>
void ChunkColumns::fill_table(ValueTable& table, std::uint64_t first) {
  static_assert(kCountBytes || !kWholeTable, "a table of every column is filled once, counting");
  const std::size_t rows = row_count_;
  const std::uint64_t width = std::min(table.width, column_count_ - first);
  table.first = first;
  table_.assign(width * rows, TextRef::null());
  rendered_.clear();  // The texts of the block before go with it.
  RenderedTexts& rendered = rendered_;
  const std::span<const RowRun> runs = chunk_->runs;
  const CellEntry* const cells = chunk_->cells.data();
  const char* const carried = chunk_->carried.view().data();
  const SharedStringTable* const strings = chunk_->strings;  // Set when a cell is shared.
  const std::uint64_t column_count = column_count_;
  const std::uint32_t first_column = first_column_;
  std::size_t* const column_bytes = column_bytes_.data();
  // Runs come row by row in ascending order: a run of another row than the
  // one before starts the next output row. Cells are visited in arrival
  // order, so a later cell for a place overwrites the earlier one. Column
  // `slot` of the block begins at table_[slot * rows].
  TextRef* row_values = table_.data();
  for (std::size_t run = 0; run < runs.size(); ++run) {
    if (run > 0 && runs[run].row != runs[run - 1].row) ++row_values;
    const char* const run_begin = carried + runs[run].carried_begin;
    const char* begin = run_begin;
    const CellEntry* const stop = cells + chunk_->run_end(static_cast<std::uint32_t>(run));
    for (const CellEntry* cell = cells + runs[run].first_cell; cell != stop; ++cell) {
      const CellEntry entry = *cell;
      const char* const end = run_begin + entry.end_in_run;
      const std::uint64_t k = static_cast<std::uint32_t>(entry.col - first_column);
      const std::uint64_t slot = k - first;  // Wraps below the block.
      if (kCountBytes ? k < column_count : slot < width) {
        GRIDPACK_DCHECK(!kWholeTable || slot < width);
        TextRef value;
        CellChunk::read_value(entry, begin, end, strings, rendered, value);
        // Summed unbounded: a 64-bit count does not overflow, and is cut
        // at the limit afterwards.
        if constexpr (kCountBytes) column_bytes[k] += value.view().size();
        if (kWholeTable || slot < width) row_values[slot * rows] = value;
      }
      begin = end;
    }
  }
}

std::span<const TextRef> ChunkColumns::column_values(std::uint64_t k) {
  GRIDPACK_DCHECK(k < column_count_);
  ValueTable* const table = std::get_if<ValueTable>(&layout_);
  if (table == nullptr) {
    column_refs(k, table_);
    return table_;
  }
  if (k - table->first >= table->width) fill_table<false, false>(*table, k - k % table->width);
  return std::span<const TextRef>(table_).subspan((k - table->first) * row_count_, row_count_);
}

bool ChunkColumns::lay_out_rows_in_order(std::span<const RowRun> runs, std::size_t cell_count) {
  row_end_.clear();
  for (std::size_t r = 1; r < runs.size(); ++r) {
    if (runs[r].row == runs[r - 1].row) continue;
    if (runs[r].row < runs[r - 1].row) return false;
    row_end_.push_back(runs[r].first_cell);
  }
  if (!runs.empty()) row_end_.push_back(static_cast<std::uint32_t>(cell_count));
  return true;
}

Status ChunkColumns::check_text_limit() const {
  const std::size_t text_limit = text_column_limit();
  for (std::uint64_t k = 0; k < column_bytes_.size(); ++k) {
    // Below the limit, counting replaced cells too: nothing to check.
    if (column_bytes_[k] < text_limit) continue;
    std::size_t bytes = 0;
    bool over = false;
    std::string scratch;
    for_each_row(k, [&](std::uint32_t cell, std::uint32_t run) {
      if (cell == kNoCell || over) return;
      const std::size_t size = chunk_->text_of(run, cell, scratch).size();
      over = size > text_limit - bytes;
      if (!over) bytes += size;
    });
    if (over) return fail("Text column too large for 32-bit offsets");
  }
  return {};
}

void ChunkColumns::column_refs(std::uint64_t k, std::vector<TextRef>& out) {
  GRIDPACK_DCHECK(!std::holds_alternative<ValueTable>(layout_));
  if (std::holds_alternative<RowsInOrder>(layout_)) {
    column_refs_of<RowsInOrder>(k, out);
  } else {
    column_refs_of<RowsByRank>(k, out);
  }
}

template <typename RowLayout>
void ChunkColumns::column_refs_of(std::uint64_t k, std::vector<TextRef>& out) {
  out.assign(row_count_, TextRef::null());
  rendered_.clear();  // The texts of the column before go with its values.
  // A column's cells lie a row's width apart in the chunk, so each is
  // likely a cache miss: the walk asks for the cells a few places ahead,
  // then for what they carry, so that the misses overlap. A later cell for
  // the same row comes later in the bucket and overwrites the earlier one.
  constexpr std::size_t kCellDistance = 16;
  constexpr std::size_t kCarriedDistance = 8;
  const std::uint32_t* cells = bucket_.data() + bucket_start_[k];
  const std::size_t count = bucket_start_[k + 1] - bucket_start_[k];
  // When rows are in order, cells come in ascending order: the row and the
  // run of the cell at hand, and the run of the cell whose carried bytes
  // are asked for ahead, each only move forward.
  std::uint32_t row = 0;
  std::uint32_t run = 0;
  std::uint32_t ahead_run = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (j + kCellDistance < count) {
      const std::uint32_t ahead = cells[j + kCellDistance];
      prefetch(&chunk_->cells[ahead]);
      if (ahead > 0) prefetch(&chunk_->cells[ahead - 1]);
      RowLayout::prefetch_place(*this, ahead);
    }
    if (j + kCarriedDistance < count) {
      const std::uint32_t ahead = cells[j + kCarriedDistance];
      ahead_run = RowLayout::run_of(*this, ahead_run, ahead);
      chunk_->prefetch_carried(ahead_run, ahead);
    }
    const std::uint32_t cell = cells[j];
    RowLayout::place(*this, cell, row, run);
    out[row] = chunk_->ref_of(run, cell, rendered_);
  }
}

}  // namespace gridpack
