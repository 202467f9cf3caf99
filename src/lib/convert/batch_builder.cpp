#include "convert/batch_builder.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "convert/text_column_limit.hpp"

namespace gridpack {
namespace {

// Assigns every cell the ascending rank of its row among the chunk's
// distinct rows. Cells usually arrive row by row in ascending order, so a
// row is looked up in a hash map only once the stream has gone back to an
// earlier row.
class RowRanks {
 public:
  explicit RowRanks(std::span<const CellEntry> cells) : rank_of_cell_(cells.size()) {
    std::unordered_map<std::uint32_t, std::uint32_t> seen;  // Built only when needed.
    bool have_map = false;
    std::uint32_t max_row = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::uint32_t row = cells[i].row;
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
      rank_of_cell_[i] = index;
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
  std::uint32_t rank(std::size_t cell) const { return rank_of_cell_[cell]; }

 private:
  std::uint32_t add_row(std::uint32_t row) {
    rows_.push_back(row);
    return static_cast<std::uint32_t>(rows_.size() - 1);
  }

  std::vector<std::uint32_t> rows_;          // Distinct rows, first-seen order.
  std::vector<std::uint32_t> rank_of_cell_;  // Per cell: its row's rank.
  std::uint32_t last_index_ = 0;
};

}  // namespace

Result<RecordBatch> build_record_batch(const SchemaPtr& schema, std::uint64_t column_count,
                                       const CellChunk& chunk, std::uint32_t first_column,
                                       ColumnStoragePool* column_pool) {
  const std::span<const CellEntry> cells = chunk.cells;
  const RowRanks ranks(cells);
  const std::size_t row_count = ranks.row_count();

  // Bucket the in-range cells by output column, keeping arrival order, so
  // each column is then filled in one walk over its own cells.
  // The text bytes of each column, counting cells a later one replaces, as
  // the size to reserve. The count stops at the column limit: shared cells
  // may name one long text many times over, and past the limit the column
  // fails anyway.
  const std::size_t text_limit = text_column_limit();
  std::vector<std::uint32_t> bucket_start(column_count + 1, 0);
  std::vector<std::size_t> column_bytes(column_count, 0);
  for (std::uint32_t i = 0; i < cells.size(); ++i) {
    const std::uint32_t k = cells[i].col - first_column;
    if (k < column_count) {
      ++bucket_start[k + 1];
      column_bytes[k] = std::min(column_bytes[k] + chunk.text_of(i).size(), text_limit);
    }
  }
  std::partial_sum(bucket_start.begin(), bucket_start.end(), bucket_start.begin());
  std::vector<std::uint32_t> bucket(bucket_start.back());
  auto fill_buckets = [&](auto&& for_each_cell) {
    std::vector<std::uint32_t> fill(bucket_start.begin(), bucket_start.end() - 1);
    bool in_rank_order = true;
    for_each_cell([&](std::uint32_t i) {
      const std::uint32_t k = cells[i].col - first_column;
      if (k >= column_count) return;
      const std::uint32_t slot = fill[k]++;
      if (slot > bucket_start[k] && ranks.rank(bucket[slot - 1]) > ranks.rank(i)) {
        in_rank_order = false;
      }
      bucket[slot] = i;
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
    std::vector<std::uint32_t> rank_start(row_count + 1, 0);
    for (std::uint32_t i = 0; i < cells.size(); ++i) ++rank_start[ranks.rank(i) + 1];
    std::partial_sum(rank_start.begin(), rank_start.end(), rank_start.begin());
    std::vector<std::uint32_t> by_rank(cells.size());
    for (std::uint32_t i = 0; i < cells.size(); ++i) by_rank[rank_start[ranks.rank(i)]++] = i;
    fill_buckets([&](auto&& visit) {
      for (std::uint32_t i : by_rank) visit(i);
    });
  }

  std::vector<Utf8Column> columns;
  columns.reserve(column_count);
  Utf8ColumnBuilder builder(text_limit);
  for (std::uint64_t k = 0; k < column_count; ++k) {
    const auto begin = bucket.begin() + bucket_start[k];
    const auto end = bucket.begin() + bucket_start[k + 1];
    if (column_pool != nullptr) {
      if (std::optional<Utf8Column> used = column_pool->take(k)) builder.reuse_storage(std::move(*used));
    }
    builder.reserve(row_count, column_bytes[k]);
    auto next = begin;
    for (std::uint32_t r = 0; r < row_count; ++r) {
      std::size_t chosen = SIZE_MAX;
      while (next != end && ranks.rank(*next) == r) chosen = *next++;
      if (chosen != SIZE_MAX) {
        builder.append(chunk.text_of(chosen));
      } else {
        builder.append_null();
      }
    }
    auto column = builder.finish();
    if (!column) return fail("Failed to create record batch", std::move(column).error());
    columns.push_back(std::move(*column));
  }
  return with_context(RecordBatch::make(schema, std::move(columns)), "Failed to create record batch");
}

}  // namespace gridpack
