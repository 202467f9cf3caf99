// Turns the cells of one chunk into a record batch.
#pragma once

#include <cstdint>

#include "columnar/record_batch.hpp"
#include "columnar/schema.hpp"
#include "convert/cell_chunk.hpp"
#include "convert/storage_pool.hpp"
#include "core/error.hpp"

namespace gridpack {

// The batch of `schema`, one column per field, whose rows are the chunk's
// distinct sheet rows in ascending order and whose column k holds, for each
// row, the text of the last cell of that row in sheet column
// first_column + k (32-bit wrapping addition), or null when the chunk has
// none. Cells in other columns contribute nothing
// but still give their row an output row. Texts are copied, a shared
// cell's from chunk.strings. Columns are built in storage taken from
// `column_pool` when it has some for their position.
// Fails with "Failed to create record batch" when the columnar layer refuses
// the batch (for example a column whose texts reach 2^31 bytes).
// A field that is not text gets a value column instead, each row's value
// read from the same cell (convert/typed_column_builder.hpp), serials in
// the 1904 date system when `date1904` is set; a cell that does not fit
// the field's type fails the batch.
// REQUIRES: chunk.strings holds the index of every shared cell of the chunk.
Result<RecordBatch> build_record_batch(const SchemaPtr& schema, const CellChunk& chunk,
                                       std::uint32_t first_column, ColumnStoragePool& column_pool,
                                       bool date1904 = false);

}  // namespace gridpack
