/*
 * Turns a chunk of cells into a record batch, one column at a time. The layout gives the cell for
 * each row of a column; texts are copied through a single builder that finish() empties between
 * columns, while other types go to build_typed_column. The first column that fails ends the whole
 * batch.
 */
#include "convert/batch_builder.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/chunk_columns.hpp"
#include "convert/text_column_limit.hpp"
#include "convert/typed_column_builder.hpp"

namespace gridpack {

Result<RecordBatch> build_record_batch(const SchemaPtr& schema, const CellChunk& chunk,
                                       std::uint32_t first_column, ColumnStoragePool& column_pool,
                                       bool date1904) {
  const std::uint64_t column_count = schema->num_fields();
  const ChunkColumns layout(chunk, column_count, first_column);
  std::vector<Utf8Column> columns;
  columns.reserve(column_count);
  // Only a schema with a field that is not text has value columns.
  std::vector<ValueColumn> values(all_text(*schema) ? 0 : column_count);
  Utf8ColumnBuilder builder(text_column_limit());
  std::string scratch;  // A number's text, rendered for the copy.
  for (std::uint64_t k = 0; k < column_count; ++k) {
    if (const Field& field = schema->field(k); field.type != ColumnType::text) {
      const TypedColumnSource source{field, static_cast<std::uint32_t>(first_column + k), date1904};
      if (Status built = build_typed_column(layout, chunk, k, source, values[k]); !built) {
        return fail("Failed to create record batch", std::move(built).error());
      }
      // An empty text column holds the place of field k, so that later text columns keep their
      // field's index.
      columns.emplace_back();
      continue;
    }
    // This must come before reserve(), since it replaces the builder's storage and would discard
    // the room reserved.
    if (std::optional<Utf8Column> used = column_pool.take(k)) builder.reuse_storage(std::move(*used));
    builder.reserve(layout.row_count(), layout.text_bytes_bound(k));
    layout.for_each_row(k, [&](std::uint32_t cell, std::uint32_t run) {
      if (cell != ChunkColumns::kNoCell) {
        // The builder copies the bytes, so scratch can be overwritten by the next cell.
        builder.append(chunk.text_of(run, cell, scratch));
      } else {
        builder.append_null();
      }
    });
    auto column = builder.finish();
    if (!column) return fail("Failed to create record batch", std::move(column).error());
    columns.push_back(std::move(*column));
  }
  return with_context(RecordBatch::make(schema, std::move(columns), std::move(values)),
                      "Failed to create record batch");
}

}  // namespace gridpack
