// The Arrow schema stored in the footer under "ARROW:schema", which tells
// Arrow-based readers each column's type: nullable Utf8 for text (not
// Binary), Int64, Float64, Bool, Date32 (DAY), Timestamp(MICROSECOND, no
// time zone) and Time64 (MICROSECOND) for the others.
//
// The value is the Base64 text of an encapsulated Arrow IPC message: the
// continuation marker 0xFFFFFFFF, the little-endian length of the message
// flatbuffer, and that flatbuffer (metadata version V5, a Schema header,
// body length 0). Nothing follows the flatbuffer.
#pragma once

#include <string>
#include <string_view>

#include "columnar/schema.hpp"

namespace gridpack::parquet {

// The key under which the Arrow schema is stored.
inline constexpr std::string_view kArrowSchemaKey = "ARROW:schema";

// The encapsulated IPC Schema message for `schema`: one nullable field per
// schema field, with its name and type, no metadata.
std::string arrow_schema_message(const Schema& schema);

// `bytes` in the RFC 4648 standard Base64 alphabet with "=" padding and no
// line breaks.
std::string base64_encode(std::string_view bytes);

// The text stored under kArrowSchemaKey for `schema`.
std::string arrow_schema_metadata_value(const Schema& schema);

}  // namespace gridpack::parquet
