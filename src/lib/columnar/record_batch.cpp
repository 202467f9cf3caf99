/*
 * Builds a record batch from a schema and its columns, refusing any that do not fit together. The
 * text-only make forwards to the general one with no value columns, so both apply the same checks.
 * These go from the column counts to each field's type, length and nulls, and the inputs are moved
 * into the batch only once all have passed.
 */
#include "columnar/record_batch.hpp"

#include <fmt/format.h>

#include <utility>

namespace gridpack {

Result<RecordBatch> RecordBatch::make(SchemaPtr schema, std::vector<Utf8Column> columns) {
  return make(std::move(schema), std::move(columns), {});
}

Result<RecordBatch> RecordBatch::make(SchemaPtr schema, std::vector<Utf8Column> texts,
                                      std::vector<ValueColumn> values) {
  if (!schema) return fail("Record batch has no schema");
  const std::size_t fields = schema->num_fields();
  if (texts.size() != fields) {
    return fail(fmt::format("Record batch has {} columns but its schema has {} fields",
                            texts.size(), fields));
  }
  if (!values.empty() && values.size() != fields) {
    return fail(fmt::format("Record batch has {} value columns but its schema has {} fields",
                            values.size(), fields));
  }
  std::size_t rows = 0;
  for (std::size_t i = 0; i < fields; ++i) {
    const Field& field = schema->field(i);
    const bool text = field.type == ColumnType::text;
    // Has to come before the type check, which indexes the value columns and would read past the
    // end of an empty vector.
    if (!text && values.empty()) {
      return fail(fmt::format("Column {} is not text but the batch has no value columns", i));
    }
    if (!text && values[i].type() != field.type) {
      return fail(fmt::format("Column {} holds values of another type than its field", i));
    }
    // Row count of the slot this field does not use; without value columns a text field has no
    // such slot, which counts as 0.
    const std::size_t other = text ? (values.empty() ? 0 : values[i].length()) : texts[i].length();
    if (other != 0) return fail(fmt::format("Column {} has rows in both kinds of column", i));
    const std::size_t length = text ? texts[i].length() : values[i].length();
    const std::size_t nulls = text ? texts[i].null_count() : values[i].null_count();
    // The first column sets the row count the others must match; a schema without fields gives a
    // batch of 0 rows.
    if (i == 0) rows = length;
    if (length != rows) {
      return fail(fmt::format("Column {} has {} rows, expected {}", i, length, rows));
    }
    if (!field.nullable && nulls != 0) {
      return fail(fmt::format("Column {} holds nulls but its field is not nullable", i));
    }
  }
  RecordBatch batch;
  batch.schema_ = std::move(schema);
  batch.columns_ = std::move(texts);
  batch.values_ = std::move(values);
  batch.num_rows_ = rows;
  return batch;
}

}  // namespace gridpack
