/*
 * Turns the metadata structures into Thrift compact bytes appended to a caller's string. Internal
 * helpers write the nested structures through an encoder passed down to them, and the public
 * functions wrap them for page headers, page indexes and the footer. The footer has two routes to
 * the same bytes: append_file_metadata writes it whole, while its head, row group entries and tail
 * can also be produced separately, in that order. Both routes share append_row_group and differ in
 * the callback for page index locations, which either writes them or records where they must be
 * inserted later.
 */
#include "parquet/metadata.hpp"

#include "parquet/thrift_compact_encoder.hpp"

namespace gridpack::parquet {
namespace {

// Codes of the format's enums that only the serialisation needs.
constexpr std::int32_t kTypeBoolean = 0;
constexpr std::int32_t kTypeInt32 = 1;
constexpr std::int32_t kTypeInt64 = 2;
constexpr std::int32_t kTypeDouble = 5;
constexpr std::int32_t kTypeByteArray = 6;
constexpr std::int32_t kRepetitionOptional = 1;
constexpr std::int32_t kConvertedUtf8 = 0;
constexpr std::int32_t kConvertedDate = 6;
constexpr std::int32_t kConvertedTimeMicros = 8;
constexpr std::int32_t kConvertedTimestampMicros = 10;
constexpr std::int32_t kConvertedInt64 = 18;
// Stored as the codec of each column chunk without consulting the chunk, so page bodies have to be
// Zstandard-compressed; a second codec would need a field in ColumnChunkMetaData.
constexpr std::int32_t kCodecZstd = 6;

// Field ids of the format's Thrift structures, one namespace per structure,
// named as the format names the fields.
namespace statistics_field {
// Ids are part of the file format, so a changed number makes readers misread the field. The
// functions below write a structure's fields in ascending id, because the compact protocol stores
// an id as its distance from the previous one: ids 3, 5, 6, 7, 8 become 3, 2, 1, 1, 1.
constexpr std::int16_t kNullCount = 3;
constexpr std::int16_t kMaxValue = 5;
constexpr std::int16_t kMinValue = 6;
constexpr std::int16_t kIsMaxValueExact = 7;
constexpr std::int16_t kIsMinValueExact = 8;
}  // namespace statistics_field
namespace column_metadata_field {
constexpr std::int16_t kType = 1;
constexpr std::int16_t kEncodings = 2;
constexpr std::int16_t kPathInSchema = 3;
constexpr std::int16_t kCodec = 4;
constexpr std::int16_t kNumValues = 5;
constexpr std::int16_t kTotalUncompressedSize = 6;
constexpr std::int16_t kTotalCompressedSize = 7;
// The gaps at 8 and 10 are deliberate: those ids belong to fields of the format that are not
// written here, and a reader knows a field by its id alone.
constexpr std::int16_t kDataPageOffset = 9;
constexpr std::int16_t kDictionaryPageOffset = 11;
constexpr std::int16_t kStatistics = 12;
constexpr std::int16_t kEncodingStats = 13;
}  // namespace column_metadata_field
namespace page_encoding_stats_field {
constexpr std::int16_t kPageType = 1;
constexpr std::int16_t kEncoding = 2;
constexpr std::int16_t kCount = 3;
}  // namespace page_encoding_stats_field
namespace column_chunk_field {
constexpr std::int16_t kFileOffset = 2;
constexpr std::int16_t kMetaData = 3;
constexpr std::int16_t kOffsetIndexOffset = 4;
constexpr std::int16_t kOffsetIndexLength = 5;
constexpr std::int16_t kColumnIndexOffset = 6;
constexpr std::int16_t kColumnIndexLength = 7;
}  // namespace column_chunk_field
namespace row_group_field {
constexpr std::int16_t kColumns = 1;
constexpr std::int16_t kTotalByteSize = 2;
constexpr std::int16_t kNumRows = 3;
constexpr std::int16_t kFileOffset = 5;
constexpr std::int16_t kTotalCompressedSize = 6;
constexpr std::int16_t kOrdinal = 7;
}  // namespace row_group_field
namespace schema_element_field {
constexpr std::int16_t kType = 1;
constexpr std::int16_t kRepetitionType = 3;
constexpr std::int16_t kName = 4;
constexpr std::int16_t kNumChildren = 5;
constexpr std::int16_t kConvertedType = 6;
constexpr std::int16_t kLogicalType = 10;
}  // namespace schema_element_field
namespace logical_type_field {
constexpr std::int16_t kString = 1;
constexpr std::int16_t kDate = 6;
constexpr std::int16_t kTime = 7;
constexpr std::int16_t kTimestamp = 8;
constexpr std::int16_t kInteger = 10;
}  // namespace logical_type_field
namespace int_type_field {
constexpr std::int16_t kBitWidth = 1;
constexpr std::int16_t kIsSigned = 2;
}  // namespace int_type_field
// TimeType and TimestampType share their fields.
namespace time_type_field {
constexpr std::int16_t kIsAdjustedToUtc = 1;
constexpr std::int16_t kUnit = 2;
}  // namespace time_type_field
namespace time_unit_field {
constexpr std::int16_t kMicros = 2;
}  // namespace time_unit_field
namespace page_header_field {
constexpr std::int16_t kType = 1;
constexpr std::int16_t kUncompressedPageSize = 2;
constexpr std::int16_t kCompressedPageSize = 3;
constexpr std::int16_t kDataPageHeader = 5;
constexpr std::int16_t kDictionaryPageHeader = 7;
}  // namespace page_header_field
namespace data_page_header_field {
constexpr std::int16_t kNumValues = 1;
constexpr std::int16_t kEncoding = 2;
constexpr std::int16_t kDefinitionLevelEncoding = 3;
constexpr std::int16_t kRepetitionLevelEncoding = 4;
}  // namespace data_page_header_field
namespace dictionary_page_header_field {
constexpr std::int16_t kNumValues = 1;
constexpr std::int16_t kEncoding = 2;
}  // namespace dictionary_page_header_field
namespace file_metadata_field {
constexpr std::int16_t kVersion = 1;
constexpr std::int16_t kSchema = 2;
constexpr std::int16_t kNumRows = 3;
constexpr std::int16_t kRowGroups = 4;
constexpr std::int16_t kKeyValueMetadata = 5;
constexpr std::int16_t kCreatedBy = 6;
constexpr std::int16_t kColumnOrders = 7;
}  // namespace file_metadata_field
namespace key_value_field {
constexpr std::int16_t kKey = 1;
constexpr std::int16_t kValue = 2;
}  // namespace key_value_field
namespace column_order_field {
constexpr std::int16_t kTypeOrder = 1;
}  // namespace column_order_field
namespace offset_index_field {
constexpr std::int16_t kPageLocations = 1;
}  // namespace offset_index_field
namespace page_location_field {
constexpr std::int16_t kOffset = 1;
constexpr std::int16_t kCompressedPageSize = 2;
constexpr std::int16_t kFirstRowIndex = 3;
}  // namespace page_location_field
namespace column_index_field {
constexpr std::int16_t kNullPages = 1;
constexpr std::int16_t kMinValues = 2;
constexpr std::int16_t kMaxValues = 3;
constexpr std::int16_t kBoundaryOrder = 4;
constexpr std::int16_t kNullCounts = 5;
}  // namespace column_index_field

// The enumerators carry the format's own numbers, so a cast is the whole translation; renumbering
// an enumerator would change what lands in the file.
std::int32_t code(Encoding e) { return static_cast<std::int32_t>(e); }
std::int32_t code(PageType t) { return static_cast<std::int32_t>(t); }

// Several column types share one physical type: int64, timestamp_us and time64_us are all stored
// as INT64, and only the annotation in the schema tells a reader which is meant. The chunk
// metadata and the schema both take their type from here, so the two agree.
std::int32_t physical_type(ColumnType type) {
  switch (type) {
    case ColumnType::text: return kTypeByteArray;
    case ColumnType::boolean: return kTypeBoolean;
    case ColumnType::float64: return kTypeDouble;
    case ColumnType::date32: return kTypeInt32;
    case ColumnType::int64:
    case ColumnType::timestamp_us:
    case ColumnType::time64_us: return kTypeInt64;
  }
  // Reached only by a value that no case above lists.
  return kTypeByteArray;
}

// Expects the caller to have opened the statistics struct and to close it. The maximum goes before
// the minimum because its id is lower. Each exactness flag is written only beside its bound, so a
// chunk of nulls with both bounds unset stores nothing but the null count.
void append_statistics(ThriftCompactEncoder& enc, const Statistics& stats) {
  // Only the min_value/max_value pair is written: the deprecated min/max
  // fields carry signed-byte order, which is wrong for UTF-8.
  using namespace statistics_field;
  enc.field_i64(kNullCount, stats.null_count);
  if (stats.max_value) enc.field_binary(kMaxValue, *stats.max_value);
  if (stats.min_value) enc.field_binary(kMinValue, *stats.min_value);
  if (stats.max_value) enc.field_bool(kIsMaxValueExact, stats.is_max_value_exact);
  if (stats.min_value) enc.field_bool(kIsMinValueExact, stats.is_min_value_exact);
}

void append_column_metadata(ThriftCompactEncoder& enc, const ColumnChunkMetaData& c) {
  using namespace column_metadata_field;
  enc.field_i32(kType, physical_type(c.type));
  enc.field_list_begin(kEncodings, CompactType::kI32, c.encodings.size());
  for (Encoding e : c.encodings) enc.element_i32(code(e));
  enc.field_list_begin(kPathInSchema, CompactType::kBinary, 1);
  enc.element_binary(c.path);
  enc.field_i32(kCodec, kCodecZstd);
  enc.field_i64(kNumValues, c.num_values);
  enc.field_i64(kTotalUncompressedSize, c.total_uncompressed_size);
  enc.field_i64(kTotalCompressedSize, c.total_compressed_size);
  enc.field_i64(kDataPageOffset, c.data_page_offset);
  // Left out when there is no dictionary, not written as 0, since a reader takes a stored offset
  // to mean that a dictionary page exists.
  if (c.dictionary_page_offset) enc.field_i64(kDictionaryPageOffset, *c.dictionary_page_offset);
  enc.field_struct_begin(kStatistics);
  append_statistics(enc, c.statistics);
  enc.end_struct();
  enc.field_list_begin(kEncodingStats, CompactType::kStruct, c.encoding_stats.size());
  for (const PageEncodingCount& s : c.encoding_stats) {
    enc.begin_struct();
    enc.field_i32(page_encoding_stats_field::kPageType, code(s.page_type));
    enc.field_i32(page_encoding_stats_field::kEncoding, code(s.encoding));
    enc.field_i32(page_encoding_stats_field::kCount, s.count);
    enc.end_struct();
  }
}

// The offset index pair comes first, in the order of the field ids 4 to 7. Both pairs have the
// same types, so swapped arguments would compile and point readers at the wrong index.
void append_locations(ThriftCompactEncoder& enc, std::int64_t offset_index_offset,
                      std::int32_t offset_index_length, std::int64_t column_index_offset,
                      std::int32_t column_index_length) {
  using namespace column_chunk_field;
  enc.field_i64(kOffsetIndexOffset, offset_index_offset);
  enc.field_i32(kOffsetIndexLength, offset_index_length);
  enc.field_i64(kColumnIndexOffset, column_index_offset);
  enc.field_i32(kColumnIndexLength, column_index_length);
}

// A column chunk; `at_locations(enc, c)` writes its page index locations,
// or marks where they go.
template <typename AtLocations>
void append_column_chunk(ThriftCompactEncoder& enc, const ColumnChunkMetaData& c,
                         AtLocations&& at_locations) {
  enc.begin_struct();
  // The deprecated file_offset has been used inconsistently by writers;
  // pointing it at the chunk's first page is what most readers tolerate.
  using namespace column_chunk_field;
  // With a dictionary page at 4 and the first data page at 1000 this gives 4; without a dictionary
  // it gives 1000.
  enc.field_i64(kFileOffset, c.dictionary_page_offset.value_or(c.data_page_offset));
  enc.field_struct_begin(kMetaData);
  append_column_metadata(enc, c);
  enc.end_struct();
  // Must stay between the end of the meta_data struct and the end of the chunk: the locations are
  // fields 4 to 7 of the chunk, following meta_data as field 3.
  at_locations(enc, c);
  enc.end_struct();
}

// Writes one complete element of the row_groups list, with its own struct begin and end. The
// callback is passed on as an lvalue because it runs once per column chunk, in column order; the
// cuts of append_row_group_entry rely on that order to match chunks by position.
template <typename AtLocations>
void append_row_group(ThriftCompactEncoder& enc, const RowGroupMetaData& g,
                      AtLocations&& at_locations) {
  enc.begin_struct();
  using namespace row_group_field;
  enc.field_list_begin(kColumns, CompactType::kStruct, g.columns.size());
  for (const ColumnChunkMetaData& c : g.columns) append_column_chunk(enc, c, at_locations);
  enc.field_i64(kTotalByteSize, g.total_byte_size);
  enc.field_i64(kNumRows, g.num_rows);
  enc.field_i64(kFileOffset, g.file_offset);
  enc.field_i64(kTotalCompressedSize, g.total_compressed_size);
  // Being optional and last, the ordinal can be dropped without affecting the fields before it.
  if (g.ordinal) enc.field_i16(kOrdinal, *g.ordinal);
  enc.end_struct();
}

// The converted type and logical type of a column of `type`, if it has them.
void append_annotation(ThriftCompactEncoder& enc, ColumnType type) {
  using namespace schema_element_field;
  // A local time or timestamp: TimeType and TimestampType alike.
  const auto local_micros = [&](std::int16_t logical_field) {
    // Builds three nested structs: the time type, its unit union, and the empty MICROS struct
    // whose presence is the union's value. The three end_struct calls close them from the inside
    // out.
    enc.field_struct_begin(logical_field);
    enc.field_bool(time_type_field::kIsAdjustedToUtc, false);
    enc.field_struct_begin(time_type_field::kUnit);  // A union: MICROS.
    enc.field_struct_begin(time_unit_field::kMicros);
    enc.end_struct();
    enc.end_struct();
    enc.end_struct();
  };
  switch (type) {
    // Returning here, not breaking, also skips the logical type below; otherwise these types would
    // get a union with no member set.
    case ColumnType::float64:
    case ColumnType::boolean: return;  // The physical type says it all.
    case ColumnType::text: enc.field_i32(kConvertedType, kConvertedUtf8); break;
    case ColumnType::int64: enc.field_i32(kConvertedType, kConvertedInt64); break;
    case ColumnType::date32: enc.field_i32(kConvertedType, kConvertedDate); break;
    case ColumnType::timestamp_us: enc.field_i32(kConvertedType, kConvertedTimestampMicros); break;
    case ColumnType::time64_us: enc.field_i32(kConvertedType, kConvertedTimeMicros); break;
  }
  enc.field_struct_begin(kLogicalType);  // A union.
  // A second switch is needed because the converted type, field 6, has to be written before the
  // logical type union, field 10, is opened.
  switch (type) {
    // Not reached, as the first switch has already returned for these two types.
    case ColumnType::float64:
    case ColumnType::boolean: break;
    case ColumnType::text:
      enc.field_struct_begin(logical_type_field::kString);
      enc.end_struct();
      break;
    case ColumnType::int64:
      enc.field_struct_begin(logical_type_field::kInteger);
      enc.field_i8(int_type_field::kBitWidth, 64);
      enc.field_bool(int_type_field::kIsSigned, true);
      enc.end_struct();
      break;
    case ColumnType::date32:
      enc.field_struct_begin(logical_type_field::kDate);
      enc.end_struct();
      break;
    case ColumnType::timestamp_us: local_micros(logical_type_field::kTimestamp); break;
    case ColumnType::time64_us: local_micros(logical_type_field::kTime); break;
  }
  enc.end_struct();
}

void append_schema(ThriftCompactEncoder& enc, const FileMetaData& m) {
  using namespace schema_element_field;
  // The schema is a flat list with the root first, then its children. Three columns give four
  // elements, and the root's child count of 3 tells a reader that the rest are its columns.
  enc.field_list_begin(file_metadata_field::kSchema, CompactType::kStruct, m.column_names.size() + 1);
  enc.begin_struct();
  enc.field_binary(kName, m.root_name);
  enc.field_i32(kNumChildren, static_cast<std::int32_t>(m.column_names.size()));
  enc.end_struct();
  for (std::size_t i = 0; i < m.column_names.size(); ++i) {
    // A non-empty column_types is indexed without a bounds check, so it must hold an entry for
    // each column name.
    const ColumnType type = m.column_types.empty() ? ColumnType::text : m.column_types[i];
    enc.begin_struct();
    enc.field_i32(kType, physical_type(type));
    enc.field_i32(kRepetitionType, kRepetitionOptional);
    enc.field_binary(kName, m.column_names[i]);
    append_annotation(enc, type);
    enc.end_struct();
  }
}

}  // namespace

// Writes the common fields, then exactly one of the two nested headers: the data page header for a
// data page, the dictionary page header for any other type.
void append_page_header(const PageHeader& h, std::string& out) {
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_i32(page_header_field::kType, code(h.type));
  enc.field_i32(page_header_field::kUncompressedPageSize, h.uncompressed_page_size);
  // Counts the page body alone, unlike the size in a PageLocation: a 20-byte header before a
  // 980-byte body gives 980 here and 1000 there.
  enc.field_i32(page_header_field::kCompressedPageSize, h.compressed_page_size);
  if (h.type == PageType::kDataPage) {
    using namespace data_page_header_field;
    enc.field_struct_begin(page_header_field::kDataPageHeader);
    enc.field_i32(kNumValues, h.num_values);
    enc.field_i32(kEncoding, code(h.encoding));
    enc.field_i32(kDefinitionLevelEncoding, code(Encoding::kRle));
    // The format requires this field even though flat columns have no repetition levels.
    enc.field_i32(kRepetitionLevelEncoding, code(Encoding::kRle));  // None stored.
    enc.end_struct();
  } else {
    using namespace dictionary_page_header_field;
    enc.field_struct_begin(page_header_field::kDictionaryPageHeader);
    enc.field_i32(kNumValues, h.num_values);
    enc.field_i32(kEncoding, code(h.encoding));
    enc.end_struct();
  }
  enc.end_struct();
}

// Passes the number of row groups to the head and then writes exactly that many, with the
// locations taken from each chunk's own metadata.
void append_file_metadata(const FileMetaData& m, std::string& out) {
  append_file_metadata_head(m, m.row_groups.size(), out);
  ThriftCompactEncoder enc(out);
  for (const RowGroupMetaData& g : m.row_groups) {
    append_row_group(enc, g, [](ThriftCompactEncoder& e, const ColumnChunkMetaData& c) {
      append_locations(e, c.offset_index_offset, c.offset_index_length, c.column_index_offset,
                       c.column_index_length);
    });
  }
  append_file_metadata_tail(m, out);
}

// Leaves the footer struct open on purpose; append_file_metadata_tail closes it.
void append_file_metadata_head(const FileMetaData& m, std::size_t row_group_count,
                               std::string& out) {
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  using namespace file_metadata_field;
  enc.field_i32(kVersion, 1);  // Format version 1.0.
  append_schema(enc, m);
  enc.field_i64(kNumRows, m.num_rows);
  // A Thrift list states its length up front and has no end marker, so exactly row_group_count
  // entries must follow, or a reader would take the tail's bytes for row groups or the reverse.
  enc.field_list_begin(kRowGroups, CompactType::kStruct, row_group_count);
}

void append_file_metadata_tail(const FileMetaData& m, std::string& out) {
  ThriftCompactEncoder enc(out);
  using namespace file_metadata_field;
  // This encoder did not write the head, so it has to be told that field 4 came last. The next
  // field, 5, is then stored as distance 1; counted from zero it would be stored as 5 and read as
  // field 9.
  enc.resume_struct(kRowGroups);
  enc.field_list_begin(kKeyValueMetadata, CompactType::kStruct, m.key_value_metadata.size());
  for (const KeyValue& kv : m.key_value_metadata) {
    enc.begin_struct();
    enc.field_binary(key_value_field::kKey, kv.key);
    enc.field_binary(key_value_field::kValue, kv.value);
    enc.end_struct();
  }
  enc.field_binary(kCreatedBy, m.created_by);
  // Every column is ordered by its type's own order: unsigned bytes for
  // UTF-8, signed for integers, dates and times, by value for doubles,
  // false before true for booleans.
  enc.field_list_begin(kColumnOrders, CompactType::kStruct, m.column_names.size());
  // Orders belong to columns and not to schema elements, so the root gets none: three columns have
  // four schema elements but three orders.
  for (std::size_t i = 0; i < m.column_names.size(); ++i) {
    enc.begin_struct();
    enc.field_struct_begin(column_order_field::kTypeOrder);  // A union.
    enc.end_struct();
    enc.end_struct();
  }
  // Closes the struct that append_file_metadata_head opened.
  enc.end_struct();
}

// Appends to both outputs without clearing them. Cuts are positions in the whole of `out`, so a
// caller that wants them relative to the entry must pass an empty string, as FooterRowGroups::add
// does.
void append_row_group_entry(const RowGroupMetaData& group, std::string& out,
                            std::vector<std::size_t>& cuts) {
  ThriftCompactEncoder enc(out);
  append_row_group(enc, group, [&](ThriftCompactEncoder&, const ColumnChunkMetaData&) {
    // Taken after the chunk's metadata and before the byte that ends the chunk. If the metadata
    // ends at position 120, the cut is 120, and the inserted locations push the end byte behind
    // them.
    cuts.push_back(out.size());
  });
}

void append_page_index_locations(std::int64_t offset_index_offset, std::int32_t offset_index_length,
                                 std::int64_t column_index_offset, std::int32_t column_index_length,
                                 std::string& out) {
  // The fields follow the chunk's meta_data field, whose bytes were written
  // with its row group's entry.
  ThriftCompactEncoder enc(out);
  // Makes the first location, field 4, a distance of 1 from field 3. Counted from zero it would be
  // stored as 4 and read as field 7, the column index length.
  enc.resume_struct(column_chunk_field::kMetaData);
  append_locations(enc, offset_index_offset, offset_index_length, column_index_offset,
                   column_index_length);
}

// Offsets are written as given, so they must already be final positions in the file.
void append_offset_index(const OffsetIndex& index, std::string& out) {
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_list_begin(offset_index_field::kPageLocations, CompactType::kStruct, index.page_locations.size());
  for (const PageLocation& p : index.page_locations) {
    using namespace page_location_field;
    enc.begin_struct();
    enc.field_i64(kOffset, p.offset);
    enc.field_i32(kCompressedPageSize, p.compressed_page_size);
    enc.field_i64(kFirstRowIndex, p.first_row_index);
    enc.end_struct();
  }
  enc.end_struct();
}

// The page lists run in parallel: entry i of each describes page i. A page of nulls therefore
// still needs its empty minimum and maximum, or the bounds of later pages would shift onto the
// wrong page. The lengths are not compared here.
void append_column_index(const ColumnIndex& index, std::string& out) {
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  using namespace column_index_field;
  // In a list, kBoolTrue names the boolean element type for true and false alike; each element
  // then carries its own value.
  enc.field_list_begin(kNullPages, CompactType::kBoolTrue, index.null_pages.size());
  for (bool b : index.null_pages) enc.element_bool(b);
  enc.field_list_begin(kMinValues, CompactType::kBinary, index.min_values.size());
  for (const std::string& v : index.min_values) enc.element_binary(v);
  enc.field_list_begin(kMaxValues, CompactType::kBinary, index.max_values.size());
  for (const std::string& v : index.max_values) enc.element_binary(v);
  enc.field_i32(kBoundaryOrder, static_cast<std::int32_t>(index.boundary_order));
  enc.field_list_begin(kNullCounts, CompactType::kI64, index.null_counts.size());
  for (std::int64_t n : index.null_counts) enc.element_i64(n);
  enc.end_struct();
}

}  // namespace gridpack::parquet
