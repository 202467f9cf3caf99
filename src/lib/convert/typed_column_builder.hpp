// The columns of a batch whose fields are not text, built from the cells of
// a chunk laid out by lay_out: for both ways a batch is built, as rows and
// encoded column by column. Each cell becomes its value by read_typed_cell
// from what the chunk carries for it; a row without a cell is null.
//
// A cell that does not fit its column's type is never dropped or stored
// as null: the column fails with
//   "Internal error: cell C17 of column 'price' does not fit column type int64"
// (the converter chooses every type so that each cell fits it).
#pragma once

#include <cstdint>

#include "columnar/schema.hpp"
#include "columnar/value_column.hpp"
#include "convert/cell_chunk.hpp"
#include "convert/chunk_columns.hpp"
#include "core/error.hpp"

namespace gridpack {

// Where a typed column's cells come from and how they are read: the field
// (its name and type), its sheet column, and the workbook's date system.
struct TypedColumnSource {
  const Field& field;  // REQUIRES: field.type != ColumnType::text.
  std::uint32_t sheet_col = 0;
  bool date1904 = false;
};

// Column k of `layout` (laid out by lay_out from `chunk`), each row's value
// from the cell for_each_row gives it. `column` is replaced by the column,
// built in its storage. Fails when a cell does not fit.
Status build_typed_column(const ChunkColumns& layout, const CellChunk& chunk, std::uint64_t k,
                          const TypedColumnSource& source, ValueColumn& column);

}  // namespace gridpack
