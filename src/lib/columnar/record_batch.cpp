#include "columnar/record_batch.hpp"

#include <fmt/format.h>

#include <utility>

namespace gridpack {

Result<RecordBatch> RecordBatch::make(SchemaPtr schema, std::vector<Utf8Column> columns) {
  if (!schema) return fail("Record batch has no schema");
  if (columns.size() != schema->num_fields()) {
    return fail(fmt::format("Record batch has {} columns but its schema has {} fields",
                            columns.size(), schema->num_fields()));
  }
  const std::size_t rows = columns.empty() ? 0 : columns.front().length();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].length() != rows) {
      return fail(fmt::format("Column {} has {} rows, expected {}", i, columns[i].length(), rows));
    }
    if (!schema->field(i).nullable && columns[i].null_count() != 0) {
      return fail(fmt::format("Column {} holds nulls but its field is not nullable", i));
    }
  }
  RecordBatch batch;
  batch.schema_ = std::move(schema);
  batch.columns_ = std::move(columns);
  batch.num_rows_ = rows;
  return batch;
}

}  // namespace gridpack
