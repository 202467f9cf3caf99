#include "parquet/metadata.hpp"

#include "parquet/thrift_compact_encoder.hpp"

namespace gridpack::parquet {
namespace {

// Codes of the format's enums that only the serialisation needs.
constexpr std::int32_t kTypeByteArray = 6;
constexpr std::int32_t kRepetitionOptional = 1;
constexpr std::int32_t kConvertedUtf8 = 0;
constexpr std::int32_t kCodecZstd = 6;

std::int32_t code(Encoding e) { return static_cast<std::int32_t>(e); }
std::int32_t code(PageType t) { return static_cast<std::int32_t>(t); }

void append_statistics(ThriftCompactEncoder& enc, const Statistics& stats) {
  // Only the min_value/max_value pair is written: the deprecated min/max
  // fields carry signed-byte order, which is wrong for UTF-8.
  enc.field_i64(3, stats.null_count);
  if (stats.max_value) enc.field_binary(5, *stats.max_value);
  if (stats.min_value) enc.field_binary(6, *stats.min_value);
  if (stats.max_value) enc.field_bool(7, stats.is_max_value_exact);
  if (stats.min_value) enc.field_bool(8, stats.is_min_value_exact);
}

void append_column_metadata(ThriftCompactEncoder& enc, const ColumnChunkMetaData& c) {
  enc.field_i32(1, kTypeByteArray);
  enc.field_list_begin(2, CompactType::kI32, c.encodings.size());
  for (Encoding e : c.encodings) enc.element_i32(code(e));
  enc.field_list_begin(3, CompactType::kBinary, 1);
  enc.element_binary(c.path);
  enc.field_i32(4, kCodecZstd);
  enc.field_i64(5, c.num_values);
  enc.field_i64(6, c.total_uncompressed_size);
  enc.field_i64(7, c.total_compressed_size);
  enc.field_i64(9, c.data_page_offset);
  if (c.dictionary_page_offset) enc.field_i64(11, *c.dictionary_page_offset);
  enc.field_struct_begin(12);
  append_statistics(enc, c.statistics);
  enc.end_struct();
  enc.field_list_begin(13, CompactType::kStruct, c.encoding_stats.size());
  for (const PageEncodingCount& s : c.encoding_stats) {
    enc.begin_struct();
    enc.field_i32(1, code(s.page_type));
    enc.field_i32(2, code(s.encoding));
    enc.field_i32(3, s.count);
    enc.end_struct();
  }
}

void append_column_chunk(ThriftCompactEncoder& enc, const ColumnChunkMetaData& c) {
  enc.begin_struct();
  // The deprecated file_offset has been used inconsistently by writers;
  // pointing it at the chunk's first page is what most readers tolerate.
  enc.field_i64(2, c.dictionary_page_offset.value_or(c.data_page_offset));
  enc.field_struct_begin(3);
  append_column_metadata(enc, c);
  enc.end_struct();
  enc.field_i64(4, c.offset_index_offset);
  enc.field_i32(5, c.offset_index_length);
  enc.field_i64(6, c.column_index_offset);
  enc.field_i32(7, c.column_index_length);
  enc.end_struct();
}

void append_row_group(ThriftCompactEncoder& enc, const RowGroupMetaData& g) {
  enc.begin_struct();
  enc.field_list_begin(1, CompactType::kStruct, g.columns.size());
  for (const ColumnChunkMetaData& c : g.columns) append_column_chunk(enc, c);
  enc.field_i64(2, g.total_byte_size);
  enc.field_i64(3, g.num_rows);
  enc.field_i64(5, g.file_offset);
  enc.field_i64(6, g.total_compressed_size);
  if (g.ordinal) enc.field_i16(7, *g.ordinal);
  enc.end_struct();
}

void append_schema(ThriftCompactEncoder& enc, const FileMetaData& m) {
  enc.field_list_begin(2, CompactType::kStruct, m.column_names.size() + 1);
  enc.begin_struct();
  enc.field_binary(4, m.root_name);
  enc.field_i32(5, static_cast<std::int32_t>(m.column_names.size()));
  enc.end_struct();
  for (const std::string& name : m.column_names) {
    enc.begin_struct();
    enc.field_i32(1, kTypeByteArray);
    enc.field_i32(3, kRepetitionOptional);
    enc.field_binary(4, name);
    enc.field_i32(6, kConvertedUtf8);
    enc.field_struct_begin(10);  // LogicalType union: STRING.
    enc.field_struct_begin(1);
    enc.end_struct();
    enc.end_struct();
    enc.end_struct();
  }
}

}  // namespace

void append_page_header(const PageHeader& h, std::string& out) {
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_i32(1, code(h.type));
  enc.field_i32(2, h.uncompressed_page_size);
  enc.field_i32(3, h.compressed_page_size);
  if (h.type == PageType::kDataPage) {
    enc.field_struct_begin(5);
    enc.field_i32(1, h.num_values);
    enc.field_i32(2, code(h.encoding));
    enc.field_i32(3, code(Encoding::kRle));  // Definition levels.
    enc.field_i32(4, code(Encoding::kRle));  // Repetition levels (none stored).
    enc.end_struct();
  } else {
    enc.field_struct_begin(7);
    enc.field_i32(1, h.num_values);
    enc.field_i32(2, code(h.encoding));
    enc.end_struct();
  }
  enc.end_struct();
}

void append_file_metadata(const FileMetaData& m, std::string& out) {
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_i32(1, 1);  // Format version 1.0.
  append_schema(enc, m);
  enc.field_i64(3, m.num_rows);
  enc.field_list_begin(4, CompactType::kStruct, m.row_groups.size());
  for (const RowGroupMetaData& g : m.row_groups) append_row_group(enc, g);
  enc.field_list_begin(5, CompactType::kStruct, m.key_value_metadata.size());
  for (const KeyValue& kv : m.key_value_metadata) {
    enc.begin_struct();
    enc.field_binary(1, kv.key);
    enc.field_binary(2, kv.value);
    enc.end_struct();
  }
  enc.field_binary(6, m.created_by);
  // Every column is ordered by its type's own order: unsigned bytes for UTF-8.
  enc.field_list_begin(7, CompactType::kStruct, m.column_names.size());
  for (std::size_t i = 0; i < m.column_names.size(); ++i) {
    enc.begin_struct();
    enc.field_struct_begin(1);  // ColumnOrder union: TYPE_ORDER.
    enc.end_struct();
    enc.end_struct();
  }
  enc.end_struct();
}

void append_offset_index(const OffsetIndex& index, std::string& out) {
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_list_begin(1, CompactType::kStruct, index.page_locations.size());
  for (const PageLocation& p : index.page_locations) {
    enc.begin_struct();
    enc.field_i64(1, p.offset);
    enc.field_i32(2, p.compressed_page_size);
    enc.field_i64(3, p.first_row_index);
    enc.end_struct();
  }
  enc.end_struct();
}

void append_column_index(const ColumnIndex& index, std::string& out) {
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_list_begin(1, CompactType::kBoolTrue, index.null_pages.size());
  for (bool b : index.null_pages) enc.element_bool(b);
  enc.field_list_begin(2, CompactType::kBinary, index.min_values.size());
  for (const std::string& v : index.min_values) enc.element_binary(v);
  enc.field_list_begin(3, CompactType::kBinary, index.max_values.size());
  for (const std::string& v : index.max_values) enc.element_binary(v);
  enc.field_i32(4, static_cast<std::int32_t>(index.boundary_order));
  enc.field_list_begin(5, CompactType::kI64, index.null_counts.size());
  for (std::int64_t n : index.null_counts) enc.element_i64(n);
  enc.end_struct();
}

}  // namespace gridpack::parquet
