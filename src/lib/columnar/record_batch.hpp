// An immutable set of equal-length columns matching a schema.
//
// A text field's rows are a Utf8Column, a field of another type's a
// ValueColumn. The batch holds one Utf8Column per field and, when the schema
// has a field that is not text, one ValueColumn per field too; the slot of
// the kind a field does not use holds an empty column. So a batch of text
// only is a plain vector of text columns, as it always was.
#pragma once

#include <cstddef>
#include <vector>

#include "columnar/schema.hpp"
#include "columnar/utf8_column.hpp"
#include "columnar/value_column.hpp"
#include "core/error.hpp"

namespace gridpack {

class RecordBatch {
 public:
  RecordBatch() = default;

  // A batch of `columns` under `schema`, whose fields are all text. Fails
  // when a field is not text, when the column count differs from the field
  // count, when the columns differ in length, or when a non-nullable field's
  // column holds a null.
  static Result<RecordBatch> make(SchemaPtr schema, std::vector<Utf8Column> columns);

  // A batch of fields of any type: `texts` and `values` have one entry per
  // field; a text field's rows are in `texts`, another field's in `values`
  // (of the field's type), and the other slot is an empty column. `values`
  // may be empty when every field is text. Fails as make() above does, and
  // when a field's column is of another type or its other slot not empty.
  static Result<RecordBatch> make(SchemaPtr schema, std::vector<Utf8Column> texts,
                                  std::vector<ValueColumn> values);

  const SchemaPtr& schema() const { return schema_; }
  std::size_t num_rows() const { return num_rows_; }
  std::size_t num_columns() const { return columns_.size(); }
  ColumnType type(std::size_t i) const { return schema_->field(i).type; }

  // The rows of text field i. REQUIRES: type(i) == ColumnType::text.
  const Utf8Column& column(std::size_t i) const { return columns_[i]; }
  // The rows of field i of another type. REQUIRES: type(i) != ColumnType::text.
  const ValueColumn& value_column(std::size_t i) const { return values_[i]; }

  // Hands the text columns over (for their storage to be reused); the batch
  // is left without columns. A field that is not text gives an empty one.
  std::vector<Utf8Column> take_columns() && { return std::move(columns_); }
  // The same for the value columns: empty when every field is text, else
  // one per field. Call before or after take_columns().
  std::vector<ValueColumn> take_value_columns() && { return std::move(values_); }

 private:
  SchemaPtr schema_;
  std::vector<Utf8Column> columns_;
  std::vector<ValueColumn> values_;
  std::size_t num_rows_ = 0;
};

}  // namespace gridpack
