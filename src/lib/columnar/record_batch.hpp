// An immutable set of equal-length columns matching a schema.
#pragma once

#include <cstddef>
#include <vector>

#include "columnar/schema.hpp"
#include "columnar/utf8_column.hpp"
#include "core/error.hpp"

namespace gridpack {

class RecordBatch {
 public:
  RecordBatch() = default;

  // A batch of `columns` under `schema`. Fails when the column count differs
  // from the field count, when the columns differ in length, or when a
  // non-nullable field's column holds a null.
  static Result<RecordBatch> make(SchemaPtr schema, std::vector<Utf8Column> columns);

  const SchemaPtr& schema() const { return schema_; }
  std::size_t num_rows() const { return num_rows_; }
  std::size_t num_columns() const { return columns_.size(); }
  const Utf8Column& column(std::size_t i) const { return columns_[i]; }

  // Hands the columns over (for their storage to be reused); the batch is
  // left without columns.
  std::vector<Utf8Column> take_columns() && { return std::move(columns_); }

 private:
  SchemaPtr schema_;
  std::vector<Utf8Column> columns_;
  std::size_t num_rows_ = 0;
};

}  // namespace gridpack
