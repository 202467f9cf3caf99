// Columns of numbers, booleans, dates and times: each type's footer types,
// values, statistics and page index, read back by the tests' own reader
// and decoder, with an independent reckoning of the bounds; and the two
// ways of encoding a row group giving the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "columnar/record_batch.hpp"
#include "columnar/value_column.hpp"
#include "parquet/byte_sink.hpp"
#include "parquet/file_writer.hpp"
#include "parquet/row_group_encoder.hpp"
#include "parquet/table_reader.hpp"
#include "parquet/thrift_compact_reader.hpp"
#include "parquet/writer_settings.hpp"
#include "support/row_name.hpp"

namespace gridpack::parquet {
namespace {

using test_support::ThriftValue;

// A sink that keeps the file's bytes in memory.
class StringSink final : public ByteSink {
 public:
  // Keeps a reference, so the string must outlive the sink and the writer that owns it.
  explicit StringSink(std::string& out) : out_(out) {}
  Status write(std::string_view bytes) override {
    out_.append(bytes);
    return {};
  }
  Status close() override { return {}; }

 private:
  std::string& out_;
};

// A cell: null, or a value of the column's storage.
using Value = std::variant<std::monostate, std::int64_t, double, bool>;

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kDayMicros = 86400LL * 1000000;

// One row of the parameterized tests. cells and texts run in parallel, and the tests take a cell
// as null when its text is nullopt, so NaN, whose text is "nan", counts as a value.
struct TypedCase {
  const char* name;
  ColumnType type;
  std::vector<Value> cells;
  std::vector<std::optional<std::string>> texts;  // What the reader gives per cell.
  // This default and the next exceed the cell count of the cases below, so a case that leaves them
  // alone asks for no split.
  std::uint64_t row_group_rows = 5000;
  std::size_t page_rows = 20000;
  std::size_t batch_rows = 1000;  // Record batches handed to write_batch.
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

const char* reader_type(ColumnType type) {
  switch (type) {
    case ColumnType::text: return "text";
    case ColumnType::int64: return "int64";
    case ColumnType::float64: return "double";
    case ColumnType::boolean: return "boolean";
    case ColumnType::date32: return "date";
    case ColumnType::timestamp_us: return "timestamp";
    case ColumnType::time64_us: return "time";
  }
  // Matches no type name of the reader, so a value outside the switch fails the type comparison.
  return "?";
}

// Builds cells [offset, offset + count) into a column. The cells must hold the alternative that
// suits the type; std::get throws std::bad_variant_access on a mismatch.
ValueColumn build_column(ColumnType type, const std::vector<Value>& cells, std::size_t offset,
                         std::size_t count) {
  ValueColumnBuilder builder(type);
  for (std::size_t i = offset; i < offset + count; ++i) {
    const Value& v = cells[i];
    if (std::holds_alternative<std::monostate>(v)) {
      builder.append_null();
    } else if (type == ColumnType::float64) {
      builder.append_double(std::get<double>(v));
    } else if (type == ColumnType::boolean) {
      builder.append_boolean(std::get<bool>(v));
    } else if (type == ColumnType::date32) {
      // Dates sit in the cells as 64-bit day counts and are narrowed here; int64, timestamp and
      // time cells all pass through append_int64 unchanged.
      builder.append_days(static_cast<std::int32_t>(std::get<std::int64_t>(v)));
    } else {
      builder.append_int64(std::get<std::int64_t>(v));
    }
  }
  return builder.finish();
}

// The bounds of cells [begin, end) as texts of the reader, reckoned here:
// by value, NaN left out, a zero minimum -0 and a zero maximum 0; nullopt
// when no value counts.
std::optional<std::pair<std::string, std::string>> reckoned_bounds(const TypedCase& c,
                                                                    std::size_t begin,
                                                                    std::size_t end) {
  // Doubles use the first pair; integers and booleans share the second, with false as 0 and true
  // as 1. An empty optional means that no value has been seen yet.
  std::optional<double> lo_d, hi_d;
  std::optional<std::int64_t> lo_i, hi_i;
  for (std::size_t i = begin; i < end; ++i) {
    const Value& v = c.cells[i];
    if (const double* d = std::get_if<double>(&v)) {
      // NaN compares false with everything, so one taken as the first bound would never be
      // replaced.
      if (std::isnan(*d)) continue;
      if (!lo_d || *d < *lo_d) lo_d = *d;
      if (!hi_d || *d > *hi_d) hi_d = *d;
    } else if (const bool* b = std::get_if<bool>(&v)) {
      if (!lo_i || *b < *lo_i) lo_i = *b;
      if (!hi_i || *b > *hi_i) hi_i = *b;
    } else if (const std::int64_t* n = std::get_if<std::int64_t>(&v)) {
      if (!lo_i || *n < *lo_i) lo_i = *n;
      if (!hi_i || *n > *hi_i) hi_i = *n;
    }
  }
  // Texts of the bounds, as the reader formats the cells.
  const auto text_of = [&](const Value& v) {
    // Looks up the text of an equal cell in the same range, so bounds need no formatting code of
    // their own. The "?" below matches no expected text and makes a failed lookup visible.
    for (std::size_t i = begin; i < end; ++i) {
      if (c.cells[i] == v && c.texts[i]) return *c.texts[i];
    }
    return std::string("?");
  };
  if (lo_d) {
    // Zeros bypass text_of because -0.0 == 0.0: for the cells 0, -0, 0 the lookup would stop at
    // the first cell and give "0" where the minimum must read "-0".
    std::string lo = *lo_d == 0 ? "-0" : text_of(Value{*lo_d});
    std::string hi = *hi_d == 0 ? "0" : text_of(Value{*hi_d});
    return std::make_pair(lo, hi);
  }
  if (lo_i) {
    if (c.type == ColumnType::boolean) {
      // text_of cannot serve here: lo_i is an int64, and a variant holding int64 never equals one
      // holding bool.
      return std::make_pair(std::string(*lo_i ? "true" : "false"), std::string(*hi_i ? "true" : "false"));
    }
    return std::make_pair(text_of(Value{*lo_i}), text_of(Value{*hi_i}));
  }
  // Reached both for nulls alone and for nulls mixed with NaN; callers that must tell these apart
  // look at the texts.
  return std::nullopt;
}

WriterSettings settings_for(const TypedCase& c) {
  WriterSettings settings = build_writer_settings(c.row_group_rows);
  settings.data_page_row_limit = c.page_rows;
  // Holds the write batch to the page limit, so a case with pages of 9 rows never writes more than
  // 9 at once.
  settings.write_batch_size = std::min<std::size_t>(settings.write_batch_size, c.page_rows);
  return settings;
}

// One text column beside the typed one, so that types mix in a file.
SchemaPtr schema_for(const TypedCase& c) {
  // The order matters: the label is column 0 and the typed column is column 1, the index used
  // wherever the tests pick a column chunk.
  return std::make_shared<const Schema>(
      std::vector<Field>{Field{"label", true}, Field{"value", true, c.type}});
}

// Labels carry the row number within the whole file, so a row that is lost, repeated or moved
// shows up in the text column.
std::string label_of(std::size_t row) { return "r" + std::to_string(row); }

// The file written through write_batch, in record batches of batch_rows.
std::string write_by_batches(const TypedCase& c) {
  // Declared before the writer, whose sink refers to it, and so destroyed after it.
  std::string bytes;
  auto writer = FileWriter::create(std::make_unique<StringSink>(bytes), schema_for(c), settings_for(c));
  EXPECT_TRUE(writer.has_value());
  // Batches need not line up with row groups. With 95 rows, batches of 13 and row groups of 40,
  // the fourth batch covers rows 39 to 51 and crosses a row group boundary.
  for (std::size_t first = 0; first < c.cells.size(); first += c.batch_rows) {
    const std::size_t rows = std::min(c.batch_rows, c.cells.size() - first);
    Utf8ColumnBuilder labels;
    for (std::size_t r = first; r < first + rows; ++r) labels.append(label_of(r));
    std::vector<Utf8Column> texts;
    texts.push_back(*labels.finish());
    // Both vectors have one slot per schema field. The slot of the other kind stays a default
    // column: texts[1] here and values[0] below.
    texts.emplace_back();
    std::vector<ValueColumn> values(2);
    values[1] = build_column(c.type, c.cells, first, rows);
    auto batch = RecordBatch::make(schema_for(c), std::move(texts), std::move(values));
    EXPECT_TRUE(batch.has_value());
    EXPECT_TRUE((*writer)->write_batch(*batch).has_value());
  }
  // Closing comes before the bytes are used, because a Parquet file ends with its footer.
  EXPECT_TRUE((*writer)->close().has_value());
  return bytes;
}

// The file written column by column, a row group at a time.
std::string write_by_columns(const TypedCase& c) {
  std::string bytes;
  const SchemaPtr schema = schema_for(c);
  const WriterSettings settings = settings_for(c);
  auto writer = FileWriter::create(std::make_unique<StringSink>(bytes), schema, settings);
  auto encoder = RowGroupEncoder::create(schema, settings);
  EXPECT_TRUE(writer.has_value() && encoder.has_value());
  // One group object serves every round: begin, the columns in schema order, finish, then append
  // to the writer.
  EncodedRowGroup group;
  for (std::size_t first = 0; first < c.cells.size(); first += c.row_group_rows) {
    // The last row group takes what is left: 95 rows in groups of 40 give 40, 40 and 15.
    const std::size_t rows = std::min<std::size_t>(c.row_group_rows, c.cells.size() - first);
    std::vector<std::string> labels;
    std::vector<TextRef> refs;
    for (std::size_t r = first; r < first + rows; ++r) labels.push_back(label_of(r));
    // A second loop, run once labels has stopped growing, so that no reallocation can move a
    // string while refs are being made from it.
    for (const std::string& label : labels) refs.push_back(TextRef::text(label));
    EXPECT_TRUE(encoder->begin_row_group(rows, group).has_value());
    EXPECT_TRUE(encoder->encode_column(refs, group).has_value());
    EXPECT_TRUE(encoder->encode_column(build_column(c.type, c.cells, first, rows), group).has_value());
    EXPECT_TRUE(encoder->finish_row_group(group).has_value());
    EXPECT_TRUE((*writer)->append_row_group(group).has_value());
  }
  EXPECT_TRUE((*writer)->close().has_value());
  return bytes;
}

// The arithmetic run from, from + step and so on: int_run(95, 1000, -7) goes from 1000 down to
// 342.
std::vector<Value> int_run(std::size_t n, std::int64_t from, std::int64_t step) {
  std::vector<Value> cells;
  for (std::size_t i = 0; i < n; ++i) cells.push_back(from + static_cast<std::int64_t>(i) * step);
  return cells;
}

// Must follow the same formula as int_run, since a case pairs the two with equal arguments.
std::vector<std::optional<std::string>> int_texts(std::size_t n, std::int64_t from, std::int64_t step) {
  std::vector<std::optional<std::string>> texts;
  for (std::size_t i = 0; i < n; ++i) texts.push_back(std::to_string(from + static_cast<std::int64_t>(i) * step));
  return texts;
}

// A default variant holds its first alternative, monostate, which build_column turns into a null.
const Value kNull{};

// Numbers after the texts are row_group_rows, page_rows and batch_rows, in that order. The last
// case uses 3, 2, 2 so that its first row group holds only nulls and its second holds values,
// which exercises absent and present bounds in one file.
const TypedCase kCases[] = {
    {"int64 with nulls and both extremes", ColumnType::int64,
     {std::int64_t{5}, kNull, kInt64Min, std::int64_t{-1}, kInt64Max, kNull, std::int64_t{0}},
     {"5", std::nullopt, "-9223372036854775808", "-1", "9223372036854775807", std::nullopt, "0"}},
    {"int64 of one value", ColumnType::int64, {std::int64_t{-42}}, {"-42"}},
    {"int64 only nulls", ColumnType::int64, {kNull, kNull, kNull}, {std::nullopt, std::nullopt, std::nullopt}},
    {"int64 over several row groups and pages, descending", ColumnType::int64, int_run(95, 1000, -7),
     int_texts(95, 1000, -7), 40, 9, 13},
    {"double with signed zeros, infinities and NaN", ColumnType::float64,
     {0.5, -0.0, kNull, -kInf, 1e300, kNaN, 0.1, kInf, -2.5e-308},
     {"0.5", "-0", std::nullopt, "-inf", "1e+300", "nan", "0.1", "inf", "-2.5e-308"}},
    {"double whose bounds are zeros", ColumnType::float64, {0.0, -0.0, 0.0}, {"0", "-0", "0"}},
    {"double only NaN", ColumnType::float64, {kNaN, kNull, kNaN}, {"nan", std::nullopt, "nan"}},
    {"boolean with nulls over pages", ColumnType::boolean,
     {true, false, kNull, true, true, true, true, true, true, true, false, kNull},
     {"true", "false", std::nullopt, "true", "true", "true", "true", "true", "true", "true", "false", std::nullopt},
     5000, 5, 4},
    {"boolean all true", ColumnType::boolean, {true, true, true}, {"true", "true", "true"}},
    {"date before and after 1970", ColumnType::date32,
     {std::int64_t{0}, std::int64_t{-25567}, kNull, std::int64_t{2932896}, std::int64_t{-1}, std::int64_t{19723}},
     {"1970-01-01", "1900-01-01", std::nullopt, "9999-12-31", "1969-12-31", "2024-01-01"}},
    {"timestamp in microseconds before and after 1970", ColumnType::timestamp_us,
     {std::int64_t{-2208988800LL * 1000000 + 1}, kNull, std::int64_t{1704067200LL * 1000000 + 123456},
      std::int64_t{-1}},
     {"1900-01-01 00:00:00.000001", std::nullopt, "2024-01-01 00:00:00.123456", "1969-12-31 23:59:59.999999"}},
    {"time of day in microseconds", ColumnType::time64_us,
     {std::int64_t{0}, std::int64_t{kDayMicros - 1}, kNull, std::int64_t{12LL * 3600 * 1000000 + 500}},
     {"00:00:00.000000", "23:59:59.999999", std::nullopt, "12:00:00.000500"}},
    {"time over row groups of nulls and values", ColumnType::time64_us,
     {kNull, kNull, kNull, std::int64_t{1}, std::int64_t{2}, kNull},
     {std::nullopt, std::nullopt, std::nullopt, "00:00:00.000001", "00:00:00.000002", std::nullopt}, 3, 2, 2},
};

// Field 3 of a column chunk is its metadata, where the statistics are field 12.
const ThriftValue& meta_of(const ThriftValue& chunk) { return chunk.at(3); }

class TypedColumns : public ::testing::TestWithParam<TypedCase> {};

// Writes the case once and checks it three ways: the rows as the test reader sees them, the row
// group statistics in the footer, and the page index. Expected bounds come from reckoned_bounds
// over the same cells, not from the writer.
TEST_P(TypedColumns, ReadBackWithTheirTypesValuesStatisticsAndPageIndex) {
  const TypedCase& c = GetParam();
  // Rows index both vectors below, so a case of unequal lengths has to stop here.
  ASSERT_EQ(c.cells.size(), c.texts.size());
  const std::string file = write_by_batches(c);

  const test_support::Table table = test_support::read_table(file);
  ASSERT_EQ(table.types, (std::vector<std::string>{"text", reader_type(c.type)}));
  ASSERT_EQ(table.rows.size(), c.cells.size());
  for (std::size_t r = 0; r < c.cells.size(); ++r) {
    EXPECT_EQ(table.rows[r][0], label_of(r));
    // Both sides are optional, so a null read back as an empty string fails.
    EXPECT_EQ(table.rows[r][1], c.texts[r]) << "row " << r;
  }

  const ThriftValue footer = test_support::read_footer(file);
  std::size_t first_row = 0;
  // Field 4 of the footer lists the row groups; in each, field 1 lists the column chunks and field
  // 3 is the row count.
  for (const ThriftValue& group : footer.at(4).list) {
    const ThriftValue& chunk = group.at(1).list[1];
    const auto rows = static_cast<std::size_t>(group.at(3).integer);
    const ThriftValue& stats = meta_of(chunk).at(12);
    std::int64_t nulls = 0;
    for (std::size_t r = first_row; r < first_row + rows; ++r) nulls += c.texts[r] ? 0 : 1;
    EXPECT_EQ(stats.at(3).integer, nulls) << "null count of the row group from row " << first_row;
    const auto bounds = reckoned_bounds(c, first_row, first_row + rows);
    // In the statistics, field 6 is the minimum and field 5 the maximum. Both must be absent when
    // only nulls or NaN are present. Asserting this first also keeps at() from throwing below.
    ASSERT_EQ(stats.has(6), bounds.has_value()) << "min_value from row " << first_row;
    ASSERT_EQ(stats.has(5), bounds.has_value()) << "max_value from row " << first_row;
    const std::string type = reader_type(c.type);
    if (bounds) {
      EXPECT_EQ(test_support::format_plain_value(type, stats.at(6).binary), bounds->first);
      EXPECT_EQ(test_support::format_plain_value(type, stats.at(5).binary), bounds->second);
    }

    // The page index: pages by the offset index, bounds by the column index.
    std::size_t used = 0;
    // The chunk's field 4 is where its offset index starts, and field 6 where its column index
    // starts. The view runs on to the end of the file, because decode_struct stops at the struct's
    // own end; used is filled but not needed.
    const ThriftValue offsets = test_support::decode_struct(
        std::string_view(file).substr(static_cast<std::size_t>(chunk.at(4).integer)), used);
    const ThriftValue index = test_support::decode_struct(
        std::string_view(file).substr(static_cast<std::size_t>(chunk.at(6).integer)), used);
    const auto& pages = offsets.at(1).list;
    // The column index keeps parallel lists with one entry per page, so equal sizes are needed
    // before p may index them.
    ASSERT_EQ(index.at(1).list.size(), pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      // A page's first row counts from the start of its row group: first row 9 in a group that
      // begins at cell 40 is cell 49.
      const auto begin = first_row + static_cast<std::size_t>(pages[p].at(3).integer);
      // Page locations carry no row count, so a page ends where the next begins, and the last one
      // at the end of the row group.
      const auto end = p + 1 < pages.size() ? first_row + static_cast<std::size_t>(pages[p + 1].at(3).integer)
                                            : first_row + rows;
      std::int64_t page_nulls = 0;
      bool any_value = false;
      for (std::size_t r = begin; r < end; ++r) {
        page_nulls += c.texts[r] ? 0 : 1;
        any_value = any_value || c.texts[r].has_value();
      }
      EXPECT_EQ(index.at(5).list[p].integer, page_nulls) << "page " << p;
      // Field 1 flags pages with nothing but nulls. A page of NaN is not one of them.
      EXPECT_EQ(index.at(1).list[p].boolean, !any_value) << "null page " << p;
      const auto page_bounds = reckoned_bounds(c, begin, end);
      // Three outcomes: real bounds; values that are all NaN, where the page minimum is NaN
      // although the row group statistics leave bounds out; and a null page, whose minimum is an
      // empty string.
      if (page_bounds) {
        EXPECT_EQ(test_support::format_plain_value(type, index.at(2).list[p].binary), page_bounds->first);
        EXPECT_EQ(test_support::format_plain_value(type, index.at(3).list[p].binary), page_bounds->second);
      } else if (any_value) {
        EXPECT_EQ(test_support::format_plain_value(type, index.at(2).list[p].binary), "nan");
      } else {
        EXPECT_TRUE(index.at(2).list[p].binary.empty());
      }
    }
    first_row += rows;
  }
  // The row groups together must account for every cell, or the loop above would have passed over
  // some unchecked.
  EXPECT_EQ(first_row, c.cells.size());
}

TEST_P(TypedColumns, ColumnByColumnGivesTheBytesOfRecordBatches) {
  const TypedCase& c = GetParam();
  // Wrapped in EXPECT_TRUE, so a mismatch does not print two whole binary files.
  EXPECT_TRUE(write_by_columns(c) == write_by_batches(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedColumns, ::testing::ValuesIn(kCases),
                         test_support::RowName<TypedCase>());

TEST(TypedColumns, BoundaryOrderFollowsTheValuesNotTheirBytes) {
  // Ascending by value across a sign change, whose little-endian bytes do
  // not ascend; and descending.
  const struct {
    std::vector<Value> cells;
    // The expected boundary order in the column index: 0 unordered, 1 ascending, 2 descending.
    std::int64_t order;
  } rows[] = {
      {{std::int64_t{-300}, std::int64_t{-2}, std::int64_t{1}, std::int64_t{256}}, 1},
      {{std::int64_t{256}, std::int64_t{1}, std::int64_t{-2}, std::int64_t{-300}}, 2},
      {{std::int64_t{1}, std::int64_t{-2}, std::int64_t{256}, std::int64_t{-300}}, 0},
  };
  for (const auto& row : rows) {
    // One row per page makes the page bounds the cells themselves, so their order is that of the
    // row. By bytes, 256 (00 01 ...) would sort before 1 (01 00 ...). The empty texts only fill
    // the field; nothing here reads them.
    TypedCase c{"order", ColumnType::int64, row.cells, {"", "", "", ""}, 5000, 1, 1};
    const std::string file = write_by_batches(c);
    const ThriftValue footer = test_support::read_footer(file);
    // Four rows are far below the 5000 of a row group, so the first group holds them all.
    const ThriftValue& chunk = footer.at(4).list[0].at(1).list[1];
    std::size_t used = 0;
    const ThriftValue index = test_support::decode_struct(
        std::string_view(file).substr(static_cast<std::size_t>(chunk.at(6).integer)), used);
    EXPECT_EQ(index.at(4).integer, row.order) << std::get<std::int64_t>(row.cells[0]);
  }
}

TEST(TypedColumns, EncoderRefusesAColumnOfAnotherType) {
  const auto schema = std::make_shared<const Schema>(
      std::vector<Field>{Field{"n", true, ColumnType::int64}, Field{"t", true}});
  auto encoder = RowGroupEncoder::create(schema, build_writer_settings(10));
  ASSERT_TRUE(encoder.has_value());
  EncodedRowGroup group;
  const std::vector<TextRef> one = {TextRef::text("x")};
  ASSERT_TRUE(encoder->begin_row_group(1, group).has_value());
  // The first column due is the int64 field "n", so texts must be refused even though the row
  // count is right.
  EXPECT_FALSE(encoder->encode_column(one, group)) << "texts for an int64 field";

  // A new encoder, so the second refusal cannot be a leftover of the first one's failed state.
  auto fresh = RowGroupEncoder::create(schema, build_writer_settings(10));
  ASSERT_TRUE(fresh->begin_row_group(1, group).has_value());
  EXPECT_FALSE(fresh->encode_column(build_column(ColumnType::float64, {1.0}, 0, 1), group))
      << "doubles for an int64 field";

  // Two text slots match the number of fields, so the count of columns alone does not reveal that
  // "n" has no values.
  EXPECT_FALSE(RecordBatch::make(schema, {Utf8Column(), Utf8Column()}).has_value())
      << "a batch without the int64 field's values";
}

}  // namespace
}  // namespace gridpack::parquet
