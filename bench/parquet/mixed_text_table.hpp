// A deterministic table of mixed spreadsheet-like texts for measuring the
// Parquet writer: 20 columns of low- and high-cardinality strings, numbers
// and dates as text, one column about 30% null. Every cell is a pure
// function of (row, column), so the benchmark, the CSV dump and the DuckDB
// comparison all see the same values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "columnar/record_batch.hpp"

namespace gridpack::bench {

inline constexpr std::size_t kMixedColumns = 20;

// The column names: "c0" to "c19".
std::vector<std::string> mixed_column_names();

// Appends the cell at (row, column) to `out`; returns false for a null.
// Texts never contain commas, quotes or line breaks and are never empty.
bool append_mixed_cell(std::size_t row, std::size_t column, std::string& out);

// Rows [first, first + count) as a record batch of `schema`.
RecordBatch make_mixed_batch(const SchemaPtr& schema, std::size_t first, std::size_t count);

}  // namespace gridpack::bench
