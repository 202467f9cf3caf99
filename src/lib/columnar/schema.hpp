// A schema of named, nullable UTF-8 text fields.
//
// gridpack's output has one type only (UTF-8 text with 32-bit offsets), so a
// field is a name and its nullability. A schema is built once and shared
// read-only through SchemaPtr.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gridpack {

struct Field {
  std::string name;
  bool nullable = true;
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

// A schema of nullable fields with the given names, in order.
inline SchemaPtr make_utf8_schema(const std::vector<std::string>& names) {
  std::vector<Field> fields;
  fields.reserve(names.size());
  for (const auto& name : names) fields.push_back(Field{name, true});
  return std::make_shared<const Schema>(std::move(fields));
}

}  // namespace gridpack
