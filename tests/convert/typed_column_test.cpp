// Columns of fields that are not text, built by the batch workers from the
// cells of a chunk: each carried cell (stored digits, doubles, integers,
// booleans, errors, texts) read as its typed value, nulls from errors and
// empty texts, a misfit refused with the cell named, and the same bytes
// whether a batch is built as rows or encoded straight from its chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "convert/batch_builder.hpp"
#include "convert/batch_worker.hpp"
#include "convert/chunk_columns.hpp"
#include "convert/chunk_of.hpp"
#include "convert/typed_cell.hpp"
#include "convert/typed_column_builder.hpp"
#include "parquet/file_writer.hpp"
#include "parquet/row_group_encoder.hpp"
#include "platform/output_file.hpp"

namespace gridpack {
namespace {

using test_support::chunk_of;
using test_support::shared_cell;
using test_support::table_of;
using test_support::TestCell;
using test_support::value_cell;

constexpr std::int64_t kDay2024_01_05 = 19'727;  // 1900 serial 45296, 1904 serial 43834.
// A day holds 86,400,000,000 microseconds and half a day 43,200,000,000, so this is
// 1,704,456,000,000,000. The timestamp cases expect it from serial 45296.5, from 1904 serial
// 43834.5 and from the ISO text with 12:00:00.
constexpr std::int64_t kNoon2024_01_05 = kDay2024_01_05 * 86'400'000'000 + 43'200'000'000;

// A typed cell as text, for comparison: "null", "misfit", or its value.
std::string describe(const TypedCell& cell, ColumnType type) {
  // Null and misfit return before any value is read, since a cell of those kinds has no value to
  // show. For a value, the column type picks the member: float64 reads the double, and the other
  // types read the integer.
  switch (cell.kind) {
    case TypedCell::Kind::null: return "null";
    case TypedCell::Kind::misfit: return "misfit";
    case TypedCell::Kind::value: break;
  }
  if (type == ColumnType::float64) {
    // Handled apart because the formatter would spell it in lower case, while the expected texts
    // use the spelling of the stored cell, "NaN".
    if (std::isnan(cell.number)) return "NaN";
    return fmt::format("{}", cell.number);  // "-0" for negative zero.
  }
  // Dates show as days since 1970, timestamps and times as microseconds, and booleans as 1 or 0,
  // which is why the boolean cases below expect "1" and "0" and not words.
  return std::to_string(cell.integer);
}

// Entry 0 is a number-like text, entry 1 empty.
const SharedStringTable& strings() {
  // Built on the first call and kept until the program ends, so the address that the tests pass
  // along stays valid however long a chunk or cell refers to it.
  static const SharedStringTable table = table_of({"42", ""});
  return table;
}

// What a chunk carries for one cell, as read back.
CarriedValue stored(const char* digits) {
  // Callers pass string literals, whose characters last as long as the program. The number member
  // is not set, so the value under test has to come from parsing the digits.
  CarriedValue value;
  value.kind = CarriedKind::stored_number;
  value.text = digits;
  return value;
}
CarriedValue number(double x) {
  CarriedValue value;
  value.kind = CarriedKind::number;
  value.number = x;
  return value;
}
// Carries the integer without a detour through a double. That is why 2^53 + 1 can be told from
// 2^53 here, but not when it arrives as digits.
CarriedValue integer(std::int64_t i) {
  CarriedValue value;
  value.kind = CarriedKind::integer;
  value.integer = i;
  return value;
}
CarriedValue boolean_value(bool b) {
  CarriedValue value;
  value.kind = CarriedKind::boolean;
  value.boolean = b;
  return value;
}
CarriedValue error(CellErrorKind kind) {
  CarriedValue value;
  value.kind = CarriedKind::error;
  value.error = kind;
  return value;
}
// Sets no kind, so it relies on a default-constructed CarriedValue being a text. If that default
// changed, the text cases here would need the kind set.
CarriedValue text_value(const char* text) {
  CarriedValue value;
  value.text = text;
  return value;
}
// Carries just the position in the table, so the text can be found only with the table passed to
// read_typed_cell: index 0 gives "42" and index 1 the empty text.
CarriedValue shared(std::uint32_t index) {
  CarriedValue value;
  value.kind = CarriedKind::shared_text;
  value.shared_index = index;
  return value;
}

// One reading of one cell. The date system comes last with a default, so only the rows in the 1904
// system need to give it.
struct CellCase {
  const char* name;
  ColumnType type;
  CarriedValue cell;
  std::string expected;
  bool date1904 = false;
};

// GoogleTest finds this by argument lookup and shows the case name in a failure; without it the
// parameter would be printed as raw bytes. It has to stay in the namespace of the type.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class TypedCellReading : public testing::TestWithParam<CellCase> {};

TEST_P(TypedCellReading, GivesTheValueNullOrMisfit) {
  const CellCase& c = GetParam();
  // The same type goes to the reader and to describe, because a TypedCell does not tell describe
  // which of its members holds the value.
  EXPECT_EQ(describe(read_typed_cell(c.cell, c.type, c.date1904, &strings()), c.type), c.expected);
}

using enum ColumnType;
using enum CellErrorKind;

// Integers are accepted up to 2^53 = 9007199254740992. The digits ...993 have no double of their
// own and round to ...992, so they pass, while ...994 is exact and a misfit. In the 1900 system
// serials 0 and 60 are misfits as dates. Serial 0 in the 1904 system is 19727 - 43834 = -24107
// days. Errors and empty texts give null in every type tried with them, whereas a number-like text
// such as "42" stays a misfit for int64, whether inline or shared.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedCellReading,
    testing::Values(
        CellCase{"int_plain", int64, stored("42"), "42"},
        CellCase{"int_negative", int64, stored("-7"), "-7"},
        CellCase{"int_two_to_53", int64, stored("9007199254740992"), "9007199254740992"},
        CellCase{"int_digits_of_two_to_53", int64, stored("9007199254740993"), "9007199254740992"},
        CellCase{"int_past_two_to_53", int64, stored("9007199254740994"), "misfit"},
        CellCase{"int_negative_zero", int64, stored("-0"), "0"},
        CellCase{"int_fraction", int64, stored("1.5"), "misfit"},
        CellCase{"int_exponent_integral", int64, stored("1E3"), "1000"},
        CellCase{"int_infinity", int64, stored("inf"), "misfit"},
        CellCase{"int_nan", int64, stored("NaN"), "misfit"},
        CellCase{"int_double", int64, number(-3.0), "-3"},
        CellCase{"int_double_fraction", int64, number(0.5), "misfit"},
        CellCase{"int_double_past_two_to_53", int64, number(0x1p53 * 2), "misfit"},
        CellCase{"int_integer", int64, integer(5), "5"},
        CellCase{"int_integer_past_two_to_53", int64, integer((std::int64_t{1} << 53) + 1), "misfit"},
        CellCase{"int_boolean", int64, boolean_value(true), "misfit"},
        CellCase{"int_text", int64, text_value("n/a"), "misfit"},
        CellCase{"int_number_like_text", int64, text_value("42"), "misfit"},
        CellCase{"int_empty", int64, text_value(""), "null"},
        CellCase{"int_error_na", int64, error(na), "null"},
        CellCase{"int_error_div0", int64, error(div0), "null"},
        CellCase{"int_error_getting_data", int64, error(getting_data), "null"},
        CellCase{"int_shared_digits", int64, shared(0), "misfit"},
        CellCase{"int_shared_empty", int64, shared(1), "null"},
        CellCase{"double_fraction", float64, stored("1.5"), "1.5"},
        CellCase{"double_tenth", float64, stored("0.1"), "0.1"},
        CellCase{"double_negative_zero", float64, stored("-0"), "-0"},
        CellCase{"double_infinity", float64, stored("inf"), "inf"},
        CellCase{"double_minus_infinity", float64, stored("-inf"), "-inf"},
        CellCase{"double_nan", float64, stored("NaN"), "NaN"},
        CellCase{"double_large", float64, stored("123456789012345680000"), "1.2345678901234568e+20"},
        CellCase{"double_from_double", float64, number(0.1), "0.1"},
        CellCase{"double_from_integer", float64, integer(7), "7"},
        CellCase{"double_text", float64, text_value("1,5"), "misfit"},
        CellCase{"double_error", float64, error(value), "null"},
        CellCase{"bool_true", boolean, boolean_value(true), "1"},
        CellCase{"bool_false", boolean, boolean_value(false), "0"},
        CellCase{"bool_text", boolean, text_value("true"), "misfit"},
        CellCase{"bool_number", boolean, stored("1"), "misfit"},
        CellCase{"bool_error", boolean, error(ref), "null"},
        CellCase{"date_serial", date32, stored("45296"), std::to_string(kDay2024_01_05)},
        CellCase{"date_serial_1904", date32, stored("43834"), std::to_string(kDay2024_01_05), true},
        CellCase{"date_double_serial", date32, number(45296.0), std::to_string(kDay2024_01_05)},
        CellCase{"date_zero_1904", date32, stored("0"), "-24107", true},
        CellCase{"date_zero_1900", date32, stored("0"), "misfit"},
        CellCase{"date_false_leap_day", date32, stored("60"), "misfit"},
        CellCase{"date_with_time", date32, stored("45296.5"), "misfit"},
        CellCase{"date_iso", date32, text_value("2024-01-05"), std::to_string(kDay2024_01_05)},
        CellCase{"date_iso_midnight", date32, text_value("2024-01-05T00:00:00Z"), std::to_string(kDay2024_01_05)},
        CellCase{"date_iso_before_1970", date32, text_value("1900-03-01"), "-25508"},
        CellCase{"date_iso_with_time", date32, text_value("2024-01-05T12:00:00"), "misfit"},
        CellCase{"date_shared_text", date32, shared(0), "misfit"},
        CellCase{"date_error", date32, error(num), "null"},
        CellCase{"timestamp_serial", timestamp_us, stored("45296.5"), std::to_string(kNoon2024_01_05)},
        CellCase{"timestamp_serial_1904", timestamp_us, stored("43834.5"), std::to_string(kNoon2024_01_05), true},
        CellCase{"timestamp_double_serial", timestamp_us, number(45296.5), std::to_string(kNoon2024_01_05)},
        CellCase{"timestamp_iso", timestamp_us, text_value("2024-01-05T12:00:00"), std::to_string(kNoon2024_01_05)},
        CellCase{"timestamp_iso_offset", timestamp_us, text_value("2024-01-05T12:00:00+01:00"), "misfit"},
        CellCase{"timestamp_year_10000", timestamp_us, stored("2958466"), "misfit"},
        CellCase{"timestamp_error", timestamp_us, error(null), "null"},
        CellCase{"time_noon", time64_us, stored("0.5"), "43200000000"},
        CellCase{"time_same_in_1904", time64_us, stored("0.5"), "43200000000", true},
        CellCase{"time_double", time64_us, number(0.25), "21600000000"},
        CellCase{"time_past_a_day", time64_us, stored("1.5"), "misfit"},
        CellCase{"time_iso", time64_us, text_value("2024-01-05"), "misfit"},
        CellCase{"time_empty", time64_us, text_value(""), "null"}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// A value column as texts, for comparison: "null" or the value.
std::vector<std::string> values_of(const ValueColumn& column) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < column.length(); ++r) {
    // Checked before the value, so whatever the storage holds in the slot of a null row never
    // enters the comparison.
    if (column.is_null(r)) {
      out.push_back("null");
      continue;
    }
    // The cases follow the storage and not the meaning: int64, timestamps and times of day share
    // the 64-bit integers, while doubles, dates and booleans each have an array of their own.
    // Reading the wrong array for a type would compare unrelated data.
    switch (column.type()) {
      case int64:
      case timestamp_us:
      case time64_us: out.push_back(std::to_string(column.int64s()[r])); break;
      // The shortest text that reads back to the same double, so 0.1 gives "0.1", and the sign of
      // a negative zero shows as "-0".
      case float64: out.push_back(fmt::format("{}", column.doubles()[r])); break;
      case date32: out.push_back(std::to_string(column.days()[r])); break;
      // Words here, unlike describe, which prints 1 and 0; the expected columns of the batch cases
      // are written to match.
      case boolean: out.push_back(column.booleans()[r] != 0 ? "true" : "false"); break;
      // Text columns are read by column_of from their Utf8Column. The mark equals no expected
      // value, so a text type arriving here makes the comparison fail.
      case text: out.push_back("?"); break;
    }
  }
  return out;
}

// Column c of `batch` as texts: a text column's values, or its value column's.
std::vector<std::string> column_of(const RecordBatch& batch, std::size_t c) {
  // The schema decides which accessor applies: a typed field is read through value_column, a text
  // field through column, both with the field's index in the schema.
  if (batch.schema()->field(c).type != text) return values_of(batch.value_column(c));
  std::vector<std::string> out;
  const Utf8Column& column = batch.column(c);
  for (std::size_t r = 0; r < column.length(); ++r) {
    // A null row and an empty text stay distinct: the first batch case expects "" for the empty
    // text in its text column, and "null" for empty texts in typed ones.
    out.push_back(column.is_null(r) ? "null" : std::string(column.value(r)));
  }
  return out;
}

// Names the fields by position, c0, c1 and so on. The misfit messages below quote these names, so
// a change here changes the expected messages too.
SchemaPtr schema_of(const std::vector<ColumnType>& types) {
  std::vector<Field> fields;
  for (std::size_t i = 0; i < types.size(); ++i) fields.push_back(Field{"c" + std::to_string(i), true, types[i]});
  return std::make_shared<const Schema>(std::move(fields));
}

// What the workers of a test share besides their channels.
struct WorkerStorage {
  // The same settings go to the workers, to the reference encoder and to the file writer. Byte
  // comparison needs that, since different settings could give different bytes for equal values.
  parquet::WriterSettings settings = parquet::build_writer_settings(100);
  ChunkBufferPool chunk_pool;
  ColumnStoragePool column_pool;
  EncodedRowGroupPool row_group_pool;
  BatchWorkspacePool workspaces;

  // The sender is taken by value and moved on into the context, so the test keeps no sending end
  // of its own. The receiving end can then come to an end once the worker is done, instead of
  // waiting for a sender that is still alive.
  BatchWorkerContext context(SharedChunkReceiver& chunks, ChannelSender<SequencedBatch> batches,
                             SchemaPtr schema, bool date1904) {
    return BatchWorkerContext{chunks,      std::move(batches), std::move(schema), 0,         settings,
                              chunk_pool,  column_pool,        row_group_pool,    workspaces, date1904};
  }
};

// The file of the one row group `group`.
std::string file_of(const SchemaPtr& schema, const parquet::WriterSettings& settings,
                    const parquet::EncodedRowGroup& group, const std::string& name) {
  // The name keeps the files of different cases, and the two sides of one comparison, from
  // overwriting each other in the shared temporary directory.
  const std::string path = ::testing::TempDir() + "gridpack_typed_" + name + ".parquet";
  auto writer = parquet::FileWriter::create(*OutputFile::create(path), schema, settings);
  // These checks are EXPECT because GoogleTest's ASSERT macros return without a value and so do
  // not compile in a function that returns a string.
  EXPECT_TRUE(writer.has_value());
  EXPECT_TRUE((*writer)->append_row_group(group).has_value());
  // Closing comes before reading, because a Parquet file ends with its footer and is complete only
  // once that is written.
  EXPECT_TRUE((*writer)->close().has_value());
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators copy the bytes as they are; ordinary stream iterators would skip those
  // that look like white space.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Data cells as the readers deliver them: a number as its stored digits
// (plain, or a serial of a date format), as a double, an integer, a
// boolean, an error; texts are TestCell's own.
TestCell digits(std::uint32_t row, std::uint32_t col, const char* stored_digits, bool serial = false) {
  // Only the kind and the digits are filled in. The number member keeps its default, so a right
  // result shows that the digits were used.
  CellValue value;
  value.kind = serial ? CellKind::date_time : CellKind::floating;
  return value_cell(row, col, value, stored_digits);
}
TestCell serial(std::uint32_t row, std::uint32_t col, const char* stored_digits) {
  return digits(row, col, stored_digits, true);
}
// The counterpart of digits: the number is set and no stored digits are passed, so the value has
// to come from the double itself.
TestCell double_cell(std::uint32_t row, std::uint32_t col, double x, bool is_serial = false) {
  CellValue value;
  value.kind = is_serial ? CellKind::date_time : CellKind::floating;
  value.number = x;
  return value_cell(row, col, value);
}
TestCell integer_cell(std::uint32_t row, std::uint32_t col, std::int64_t i) {
  CellValue value;
  value.kind = CellKind::integer;
  value.integer = i;
  return value_cell(row, col, value);
}
TestCell boolean_cell(std::uint32_t row, std::uint32_t col, bool b) {
  CellValue value;
  value.kind = CellKind::boolean;
  value.boolean = b;
  return value_cell(row, col, value);
}
// In a typed column the kind of error is lost and the row is null; in a text column it becomes
// text, as the first batch case shows with "NA" for na.
TestCell error_cell(std::uint32_t row, std::uint32_t col, CellErrorKind kind) {
  CellValue value;
  value.kind = CellKind::error;
  value.error = kind;
  return value_cell(row, col, value);
}

// The cells stand in the order in which they are delivered, which need not be row order, and the
// expected values in ascending row order. Cells in rows 5, 3, 4 and 5 again give three values per
// column, for rows 3, 4 and 5; nothing stands for the rows before the first.
struct BatchCase {
  const char* name;
  std::vector<ColumnType> types;
  bool date1904;
  std::vector<TestCell> cells;
  std::vector<std::vector<std::string>> expected;  // By column.
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class TypedBatch : public testing::TestWithParam<BatchCase> {};

// The batch built as rows holds the expected columns, and the chunk encoded
// as a whole row group by a worker gives the bytes of that batch encoded.
TEST_P(TypedBatch, BothPathsGiveTheValues) {
  const BatchCase& c = GetParam();
  const SchemaPtr schema = schema_of(c.types);
  // Declared ahead of the batch, row groups and channels of this test, so it is destroyed after
  // them and its pools outlive what was drawn from them.
  WorkerStorage storage;

  // The path by rows. Its columns are checked against the expected texts, and the same batch,
  // encoded further down, becomes the reference for the other path.
  auto batch = build_record_batch(schema, chunk_of(0, c.cells, &strings()), 0, storage.column_pool, c.date1904);
  ASSERT_TRUE(batch.has_value()) << batch.error().chain();
  std::vector<std::vector<std::string>> columns;
  for (std::size_t k = 0; k < schema->num_fields(); ++k) columns.push_back(column_of(*batch, k));
  // Compares whole columns, so a missing or surplus row or column fails just as a wrong value
  // does.
  EXPECT_EQ(columns, c.expected);

  // Each typed column again in one value column's storage, column after
  // column, as the encoding worker builds them.
  const CellChunk chunk = chunk_of(0, c.cells, &strings());
  ChunkColumns layout;
  // The layout is made once, before any column is built, and each build_typed_column call then
  // reads its cells through it. It has to be laid out from the same chunk that is passed along
  // with it.
  layout.lay_out(chunk, schema->num_fields(), 0);
  // Lives outside the loop on purpose: values or nulls left from the column before, often of
  // another type, must not show in the next. In the first case an int64 column with a null in row
  // 1 is followed by doubles, booleans, dates and so on.
  ValueColumn storage_column;
  for (std::size_t k = 0; k < schema->num_fields(); ++k) {
    // Text fields have no value column to build, so only the typed ones are compared here.
    if (schema->field(k).type == text) continue;
    const TypedColumnSource source{schema->field(k), static_cast<std::uint32_t>(k), c.date1904};
    ASSERT_TRUE(build_typed_column(layout, chunk, k, source, storage_column).has_value());
    EXPECT_EQ(values_of(storage_column), c.expected[k]) << "column " << k << " in reused storage";
  }

  parquet::EncodedRowGroup expected;
  // Encodes the batch whose values were checked above. Comparing the worker's output with it
  // carries that check over to the encoded path without decoding any Parquet.
  ASSERT_TRUE(parquet::RowGroupEncoder::create(schema, storage.settings)->encode(*batch, expected));

  // Twice through one pooled workspace: the second in the storage the
  // first left behind.
  auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(4);
  auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(4);
  // Both rounds send the same cells, so one reference serves for both results and only the
  // sequence number differs.
  for (std::uint64_t sequence : {0, 1}) {
    CellChunk chunk = chunk_of(sequence, c.cells, &strings());
    // Makes the worker encode the chunk straight into a row group. Without it the result would be
    // a batch of rows, and the get_if below would find no encoded group.
    chunk.whole_row_group = true;
    ASSERT_TRUE(chunk_tx.send(std::move(chunk)));
  }
  // Marks the end of the input, so that the worker returns after the second chunk; it is called on
  // this thread and nothing after it could close the channel.
  chunk_tx.close();
  SharedChunkReceiver shared(std::move(chunk_rx));
  const Status worked = run_batch_worker(storage.context(shared, std::move(batch_tx), schema, c.date1904));
  ASSERT_TRUE(worked.has_value()) << worked.error().chain();
  for (int i = 0; i < 2; ++i) {
    auto sent = batch_rx.receive();
    ASSERT_TRUE(sent.has_value());
    // The content holds one of several alternatives. Asking by type gives a null pointer for
    // another one, which the next line turns into a failure and not an exception.
    const auto* group = std::get_if<parquet::EncodedRowGroup>(&sent->content);
    ASSERT_NE(group, nullptr);
    // The strings are compared inside EXPECT_TRUE so that a difference prints the message and not
    // two binary files. The suffixes keep the paths apart, which matters because the two calls may
    // run in either order.
    EXPECT_TRUE(file_of(schema, storage.settings, *group, std::string(c.name) + "_encoded") ==
                file_of(schema, storage.settings, expected, std::string(c.name) + "_expected"))
        << "the row group encoded from the chunk differs from its batch's";
  }
}

// The first case puts nulls in row 1 of its typed columns, from errors and from inline and shared
// empty texts. In the second, row 1 has no cells in columns 2 to 4, and those rows are null too.
// For a repeated place the last cell counts: "1" then "2" gives 2, and an error followed by "3"
// gives 3, so the earlier null has to be taken back. In the last case row 5 gets its two cells at
// opposite ends of the chunk, yet they land in one row.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedBatch,
    testing::Values(
        BatchCase{"every_type_with_nulls_from_errors_empty_texts_and_gaps",
                  {int64, float64, boolean, date32, timestamp_us, time64_us, text},
                  false,
                  {digits(0, 0, "1"), digits(0, 1, "1.5"), boolean_cell(0, 2, true), serial(0, 3, "45296"),
                   serial(0, 4, "45296.5"), serial(0, 5, "0.5"), error_cell(0, 6, na),
                   error_cell(1, 0, na), {1, 1, ""}, error_cell(1, 2, div0), shared_cell(1, 3, 1),
                   error_cell(1, 4, value), {1, 5, ""}, {1, 6, ""},
                   digits(2, 0, "-9007199254740992"), digits(2, 1, "-0"), boolean_cell(2, 2, false),
                   {2, 3, "2024-01-05"}, {2, 4, "2024-01-05T12:00:00"}, serial(2, 5, "0"), shared_cell(2, 6, 0)},
                  {{"1", "null", "-9007199254740992"},
                   {"1.5", "null", "-0"},
                   {"true", "null", "false"},
                   {std::to_string(kDay2024_01_05), "null", std::to_string(kDay2024_01_05)},
                   {std::to_string(kNoon2024_01_05), "null", std::to_string(kNoon2024_01_05)},
                   {"43200000000", "null", "0"},
                   {"NA", "", "42"}}},
        BatchCase{"doubles_and_integers_as_a_binary_workbook_gives_them",
                  {int64, float64, date32, timestamp_us, time64_us, text},
                  false,
                  {double_cell(0, 0, 3.0), double_cell(0, 1, 0.1), double_cell(0, 2, 45296.0, true),
                   double_cell(0, 3, 45296.5, true), double_cell(0, 4, 0.5, true), double_cell(0, 5, 2.5),
                   integer_cell(1, 0, -5), integer_cell(1, 1, 7), integer_cell(1, 5, 9)},
                  {{"3", "-5"},
                   {"0.1", "7"},
                   {std::to_string(kDay2024_01_05), "null"},
                   {std::to_string(kNoon2024_01_05), "null"},
                   {"43200000000", "null"},
                   {"2.5", "9"}}},
        BatchCase{"serials_in_the_1904_system",
                  {date32, timestamp_us},
                  true,
                  {serial(0, 0, "43834"), serial(0, 1, "43834.5"), serial(1, 0, "0"), serial(1, 1, "0")},
                  {{std::to_string(kDay2024_01_05), "-24107"},
                   {std::to_string(kNoon2024_01_05), std::to_string(std::int64_t{-24'107} * 86'400'000'000)}}},
        BatchCase{"a_column_of_nulls_only",
                  {float64, int64},
                  false,
                  {error_cell(0, 0, div0), digits(1, 1, "3"), {2, 0, ""}},
                  {{"null", "null", "null"}, {"null", "3", "null"}}},
        BatchCase{"a_later_cell_for_the_same_place_wins",
                  {int64},
                  false,
                  {digits(0, 0, "1"), digits(0, 0, "2"), error_cell(1, 0, na), digits(1, 0, "3")},
                  {{"2", "3"}}},
        BatchCase{"rows_that_come_back_ascend",
                  {int64, timestamp_us},
                  false,
                  {digits(5, 0, "5"), digits(3, 0, "3"), serial(3, 1, "45296.5"), error_cell(4, 0, na),
                   {5, 1, "2024-01-05T12:00:00"}},
                  {{"3", "null", "5"}, {std::to_string(kNoon2024_01_05), "null", std::to_string(kNoon2024_01_05)}}}),
    [](const testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// A cell that does not fit its column fails the batch, naming the cell, its
// column and the type, whether the batch is built as rows or encoded; a row
// that came back out of order is named by its sheet row.
TEST(TypedBatchMisfit, FailsNamingTheCell) {
  const struct {
    const char* name;
    std::vector<ColumnType> types;
    std::vector<TestCell> cells;
    const char* message;
  } cases[] = {
      {"a text among integers", {text, int64},
       {digits(3, 2, "1"), {4, 1, "x"}, {5, 2, "n/a"}},
       "Internal error: cell C6 of column 'c1' does not fit column type int64"},
      {"a shared string among booleans", {boolean},
       {boolean_cell(0, 1, true), shared_cell(1, 1, 0)},
       "Internal error: cell B2 of column 'c0' does not fit column type boolean"},
      {"a time of day in a date column", {date32},
       {serial(10, 1, "0.25"), serial(9, 1, "45296")},
       "Internal error: cell B11 of column 'c0' does not fit column type date"},
      {"the false leap day among timestamps", {timestamp_us},
       {serial(0, 1, "59.5"), serial(1, 1, "60.5")},
       "Internal error: cell B2 of column 'c0' does not fit column type timestamp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SchemaPtr schema = schema_of(c.types);
    // Both values must give the same message, so the wording cannot depend on how the batch is
    // built.
    for (const bool whole_row_group : {false, true}) {
      SCOPED_TRACE(whole_row_group ? "encoded" : "as rows");
      auto [chunk_tx, chunk_rx] = make_channel<CellChunk>(4);
      auto [batch_tx, batch_rx] = make_channel<SequencedBatch>(4);
      // Built anew for each path, because sending moves the chunk away.
      CellChunk chunk = chunk_of(0, c.cells, &strings());
      chunk.whole_row_group = whole_row_group;
      ASSERT_TRUE(chunk_tx.send(std::move(chunk)));
      chunk_tx.close();
      SharedChunkReceiver shared(std::move(chunk_rx));
      WorkerStorage storage;
      BatchWorkerContext context = storage.context(shared, std::move(batch_tx), schema, false);
      // Cells at sheet column 1 therefore belong to field c0 and those at column 2 to c1. An
      // offset mixed up in the message would name the wrong letter or the wrong field.
      context.first_column = 1;  // Column B onwards.
      const Status status = run_batch_worker(std::move(context));
      // An ASSERT, since the next line reads the error, which exists only if the worker failed.
      ASSERT_FALSE(status.has_value());
      EXPECT_EQ(status.error().chain(), std::string("Failed to create record batch: ") + c.message);
      // The failed batch must not reach the consumer in part: the channel ends without having
      // delivered anything.
      EXPECT_FALSE(batch_rx.receive().has_value());
    }
  }
}

}  // namespace
}  // namespace gridpack
