// A schema of named, nullable fields, each of one column type.
//
// A field is a name, its nullability and its type: UTF-8 text with 32-bit
// offsets (the default, and the only type of make_utf8_schema), or one of
// the fixed-width types a ValueColumn holds. A schema is built once and
// shared read-only through SchemaPtr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gridpack {

// The type of a column's values. Each type but text is held by a
// ValueColumn, in the storage named here:
//   int64         signed 64-bit integers (int64)
//   float64       IEEE 754 doubles (double)
//   boolean       false / true (bool)
//   date32        days since 1970-01-01 (int32)
//   timestamp_us  microseconds since 1970-01-01 00:00, no time zone (int64)
//   time64_us     microseconds since midnight, no time zone (int64)
enum class ColumnType : std::uint8_t { text, int64, float64, boolean, date32, timestamp_us, time64_us };

struct Field {
  std::string name;
  bool nullable = true;
  ColumnType type = ColumnType::text;
};

class Schema {
 public:
  explicit Schema(std::vector<Field> fields) : fields_(std::move(fields)) {}

  const std::vector<Field>& fields() const { return fields_; }
  std::size_t num_fields() const { return fields_.size(); }
  const Field& field(std::size_t i) const { return fields_[i]; }

 private:
  std::vector<Field> fields_;
};

using SchemaPtr = std::shared_ptr<const Schema>;

// Whether every field of `schema` is text.
inline bool all_text(const Schema& schema) {
  for (const Field& field : schema.fields()) {
    if (field.type != ColumnType::text) return false;
  }
  return true;
}

// A schema of nullable fields with the given names, in order.
inline SchemaPtr make_utf8_schema(const std::vector<std::string>& names) {
  std::vector<Field> fields;
  fields.reserve(names.size());
  for (const auto& name : names) fields.push_back(Field{name, true});
  return std::make_shared<const Schema>(std::move(fields));
}

}  // namespace gridpack
