/*
 * Builds a typed column in one pass over the rows of a laid-out chunk. Each row appends exactly
 * one entry, a value or a null, through a builder that takes over the old column's storage. A cell
 * that does not fit does not stop the pass: its sheet row is remembered, and the error is made
 * once the column is finished.
 */
#include "convert/typed_column_builder.hpp"

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "convert/typed_cell.hpp"
#include "workbook/cell_name.hpp"

namespace gridpack {
namespace {

// Appends `cell`, a value or a null, in the storage of the builder's type.
void append(ValueColumnBuilder& builder, const TypedCell& cell) {
  // A misfit also lands here and takes a null's place, which keeps the row count right until
  // build() returns the error.
  if (cell.kind != TypedCell::Kind::value) {
    builder.append_null();
    return;
  }
  switch (builder.type()) {
    case ColumnType::int64:
    case ColumnType::timestamp_us:
    case ColumnType::time64_us:
      builder.append_int64(cell.integer);
      return;
    case ColumnType::float64:
      builder.append_double(cell.number);
      return;
    case ColumnType::date32:
      // The narrowing loses nothing: days come from an int32 serial or from 64-bit microseconds
      // divided by kMicrosPerDay, at most about 107 million.
      builder.append_days(static_cast<std::int32_t>(cell.integer));
      return;
    case ColumnType::boolean:
      builder.append_boolean(cell.integer != 0);
      return;
    case ColumnType::text:
      break;
  }
  builder.append_null();
}

GRIDPACK_COLD Error misfit(const TypedColumnSource& source, std::uint32_t sheet_row) {
  return Error(fmt::format("Internal error: cell {} of column '{}' does not fit column type {}",
                           cell_name(sheet_row, source.sheet_col), source.field.name,
                           column_type_name(source.field.type)));
}

// Builds `column` of `rows` rows in its own storage: fill(builder) appends
// every row and returns the sheet row of the first cell that does not fit,
// or nullopt.
template <typename Fill>
Status build(const TypedColumnSource& source, std::size_t rows, ValueColumn& column, Fill&& fill) {
  ValueColumnBuilder builder(source.field.type);
  builder.reuse_storage(std::move(column));
  builder.reserve(rows);
  const std::optional<std::uint32_t> misfit_row = fill(builder);
  // Comes before the misfit check so that `column` gets its storage back on failure too.
  column = builder.finish();
  if (misfit_row) return gridpack::unexpected(misfit(source, *misfit_row));
  return {};
}

}  // namespace

Status build_typed_column(const ChunkColumns& layout, const CellChunk& chunk, std::uint64_t k,
                          const TypedColumnSource& source, ValueColumn& column) {
  return build(source, layout.row_count(), column, [&](ValueColumnBuilder& builder) {
    std::optional<std::uint32_t> misfit_row;
    layout.for_each_row(k, [&](std::uint32_t cell, std::uint32_t run) {
      if (cell == ChunkColumns::kNoCell) {
        builder.append_null();
        return;
      }
      const TypedCell value =
          read_typed_cell(chunk.value_of(run, cell), source.field.type, source.date1904, chunk.strings);
      // Only the first misfit is kept: with misfits met at sheet rows 17 and then 20, the error
      // names row 17.
      if (value.kind == TypedCell::Kind::misfit && !misfit_row) misfit_row = chunk.runs[run].row;
      append(builder, value);
    });
    return misfit_row;
  });
}

}  // namespace gridpack
