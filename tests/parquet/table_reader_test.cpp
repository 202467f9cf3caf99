// The tests' own Parquet reader (table_reader.hpp), which the e2e tier reads
// the program's output back with: every page form the writer makes read
// back to the cells written, the JSON text the Node readers print, the
// RLE / bit-packed runs, and files it must refuse rather than misread.
// The interop tier holds it to DuckDB on the program's outputs.
#include "parquet/table_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "columnar/record_batch.hpp"
#include "parquet/file_writer.hpp"
#include "parquet/thrift_compact_reader.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"

namespace gridpack::parquet {
namespace {

using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

// Copies the `count` rows from `first` on, turning rows into columns by running the row loop once
// for each field. Nothing is bounds-checked: `first + count` must not pass the end of `rows`, and
// each row needs a cell for every field of the schema.
RecordBatch make_batch(const SchemaPtr& schema, const Rows& rows, std::size_t first, std::size_t count) {
  std::vector<Utf8Column> columns;
  for (std::size_t c = 0; c < schema->num_fields(); ++c) {
    Utf8ColumnBuilder builder;
    for (std::size_t r = first; r < first + count; ++r) {
      // The test is on the optional, not on the text, so an empty string is appended as a value
      // and stays distinct from a null.
      if (rows[r][c]) {
        builder.append(*rows[r][c]);
      } else {
        builder.append_null();
      }
    }
    columns.push_back(*builder.finish());
  }
  return *RecordBatch::make(schema, std::move(columns));
}

// `rows` written in batches of `batch_rows` with `settings`; the file's bytes.
std::string write_file(const std::vector<std::string>& names, const Rows& rows, std::size_t batch_rows,
                       const WriterSettings& settings) {
  // One file per test case (CTest runs them in parallel); a parameterised
  // case's name has a slash.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // Left in, the slash would make the first half of the name a directory in the path below.
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string path = ::testing::TempDir() + "gridpack_table_reader_" + name + ".parquet";
  const SchemaPtr schema = make_utf8_schema(names);
  auto file = OutputFile::create(path);
  if (!file) {
    // ADD_FAILURE records the failure but does not leave the function, and the ASSERT macros
    // cannot be used where a value is returned, hence the explicit return. The empty string then
    // makes `read_table` throw.
    ADD_FAILURE() << "cannot create " << path;
    return "";
  }
  auto writer = FileWriter::create(std::move(*file), schema, settings);
  if (!writer) {
    ADD_FAILURE() << "cannot start writing " << path;
    return "";
  }
  // The last batch may be short: 2500 rows in batches of 700 go out as 700, 700, 700 and 400. With
  // no rows the loop is skipped and only `close` follows. `batch_rows` must not be 0, or `first`
  // would never advance.
  for (std::size_t first = 0; first < rows.size(); first += batch_rows) {
    const std::size_t count = std::min(batch_rows, rows.size() - first);
    EXPECT_TRUE((*writer)->write_batch(make_batch(schema, rows, first, count)).has_value());
  }
  // Closing comes before reading back because a Parquet file ends with its footer, which describes
  // the row groups already written.
  EXPECT_TRUE((*writer)->close().has_value());
  return test_support::read_file_bytes(path);
}

// Three columns of `count` rows: a text unique to each row, one of five
// repeated texts (nulls in between), and a column null but for every 97th row.
Rows mixed_rows(std::size_t count) {
  Rows rows;
  for (std::size_t r = 0; r < count; ++r) {
    // The last column holds both empty and non-empty texts among its nulls: row 0 has "", row 97
    // has "x", row 194 has "" again. A reader that confused empty with null would fail here. The
    // two escaped characters take two and three bytes, so byte lengths differ from character
    // counts.
    rows.push_back({"row " + std::to_string(r) + " \xc3\xa9\xe2\x82\xac",
                    r % 3 == 1 ? Cell() : Cell("kind " + std::to_string(r % 5)),
                    r % 97 == 0 ? Cell(std::string(r % 2 == 0 ? "" : "x")) : Cell()});
  }
  return rows;
}

struct RoundTripCase {
  const char* name;
  std::size_t rows;
  std::size_t batch_rows;
  // A plain function pointer, so the lambdas given for it must capture nothing.
  void (*adjust)(WriterSettings&);
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the
// struct's raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class ReadsBackWhatWasWritten : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ReadsBackWhatWasWritten, CellsColumnsAndFooterEntries) {
  const RoundTripCase& c = GetParam();
  WriterSettings settings = build_writer_settings(1000);
  settings.key_value_metadata = {{"gridpack.note", "a \"quoted\" value"}};
  // Runs after the shared settings are filled in, so a case can override any of them.
  c.adjust(settings);
  const std::vector<std::string> names = {"id", "kind", "sparse"};
  const Rows rows = mixed_rows(c.rows);
  const test_support::Table table = test_support::read_table(write_file(names, rows, c.batch_rows, settings));
  EXPECT_EQ(table.columns, names);
  // Fatal on a mismatch, since the loop below indexes `table.rows` by the expected row number.
  ASSERT_EQ(table.rows.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(table.rows[r], rows[r]) << "row " << r;
  ASSERT_EQ(table.footer_entries.size(), 2u);
  // The writer puts its own entry ahead of those taken from the settings, and the reader keeps
  // file order.
  EXPECT_EQ(table.footer_entries[0].first, "ARROW:schema");
  EXPECT_EQ(table.footer_entries[1], std::make_pair(std::string("gridpack.note"), std::string("a \"quoted\" value")));
}

// The last lambda makes each case's name the suffix of its test name, so names must be unique and
// keep to letters, digits and underscores. `write_file` builds its path from the same name.
INSTANTIATE_TEST_SUITE_P(
    PageForms, ReadsBackWhatWasWritten,
    ::testing::Values(
        RoundTripCase{"no_rows", 0, 10, [](WriterSettings&) {}},
        RoundTripCase{"dictionary_pages", 2500, 700, [](WriterSettings&) {}},
        RoundTripCase{"plain_pages", 2500, 700, [](WriterSettings& s) { s.dictionary_enabled = false; }},
        RoundTripCase{"dictionary_full_then_plain", 2500, 2500,
                      [](WriterSettings& s) {
                        // The first column's texts are all different and at least 11 bytes long,
                        // so fewer than thirty fit in 300 bytes. The second column has just five
                        // distinct texts of 6 bytes and stays well below the limit.
                        s.dictionary_page_size_limit = 300;
                        s.write_batch_size = 16;
                      }},
        RoundTripCase{"many_small_pages", 2500, 2500,
                      [](WriterSettings& s) {
                        // 2500 rows at 64 to a page need at least 40 pages, the last holding 4
                        // rows if the others are full. The batch size of 16 divides 64, so a batch
                        // can end exactly on the limit.
                        s.data_page_row_limit = 64;
                        s.write_batch_size = 16;
                      }},
        RoundTripCase{"one_row_groups", 5, 5, [](WriterSettings& s) { s.max_row_group_rows = 1; }}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(TableJson, IsWhatJsonStringifyWrites) {
  struct Case {
    const char* name;
    test_support::Table table;
    const char* json;
  };
  // JSON.stringify escapes control characters below 0x20 but leaves 0x7f and the line separator
  // U+2028 as they are, so both are expected raw. The NUL case passes an explicit length because a
  // string built from a bare literal would stop at the NUL.
  const Case cases[] = {
      {"no columns", {}, R"({"columns":[],"rows":[]})"},
      {"no rows", {{"a", "b"}, {}, {}}, R"({"columns":["a","b"],"rows":[]})"},
      {"nulls and empty texts", {{"a", "b"}, {{Cell(), Cell("")}, {Cell("1"), Cell()}}, {}},
       R"({"columns":["a","b"],"rows":[[null,""],["1",null]]})"},
      {"quotes and backslashes", {{"say \"hi\""}, {{Cell("C:\\dir")}}, {}},
       R"({"columns":["say \"hi\""],"rows":[["C:\\dir"]]})"},
      {"control characters: short escapes and \\u00xx", {{"c"}, {{Cell(std::string("\b\f\n\r\t\x01\x1f\x7f", 8))}}, {}},
       "{\"columns\":[\"c\"],\"rows\":[[\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\"]]}"},
      {"a NUL character", {{"c"}, {{Cell(std::string("a\0b", 3))}}, {}},
       R"({"columns":["c"],"rows":[["a\u0000b"]]})"},
      {"non-ASCII as it is, line separator included", {{"\xc3\xa9"}, {{Cell("\xe2\x80\xa8\xf0\x9f\x98\x80")}}, {}},
       "{\"columns\":[\"\xc3\xa9\"],\"rows\":[[\"\xe2\x80\xa8\xf0\x9f\x98\x80\"]]}"},
  };
  for (const Case& c : cases) EXPECT_EQ(test_support::table_json(c.table), c.json) << c.name;
}

TEST(RleHybrid, DecodesRepeatedAndBitPackedRuns) {
  struct Case {
    const char* name;
    std::string bytes;
    int width;
    std::size_t count;
    std::vector<std::uint32_t> values;
  };
  // A run's header is a varint whose low bit picks the form. 0x0a is even: 10 / 2 = 5 repeats of
  // the value that follows, stored in as many whole bytes as the width needs, low byte first. 0x03
  // is odd: one group of 8 values, packed from the lowest bit up, so 0xa5 gives 1 0 1 0 0 1 0 1.
  // The bytes 0x80 0x01 make 128, or 64 repeats.
  const Case cases[] = {
      {"one repeated run", std::string("\x0a\x01", 2), 1, 5, {1, 1, 1, 1, 1}},
      {"a repeated run of a two-byte value", std::string("\x06\x34\x12", 3), 13, 3, {0x1234, 0x1234, 0x1234}},
      {"width 0: no value bytes", std::string("\x08", 1), 0, 4, {0, 0, 0, 0}},
      {"a bit-packed group, width 1", std::string("\x03\xa5", 2), 1, 8, {1, 0, 1, 0, 0, 1, 0, 1}},
      {"a bit-packed group, width 3, values across bytes", std::string("\x03\x88\xc6\xfa", 4), 3, 8,
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"the last group's padding is not a value", std::string("\x03\x07", 2), 1, 3, {1, 1, 1}},
      {"runs one after the other", std::string("\x04\x02\x03\x01\x00", 5), 2, 10, {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"a run header of two bytes", std::string("\x80\x01\x01", 3), 1, 64, std::vector<std::uint32_t>(64, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test_support::decode_rle_hybrid(c.bytes, c.width, c.count), c.values) << c.name;
  }
}

TEST(RleHybrid, RefusesRunsThatDoNotAddUp) {
  struct Case {
    const char* name;
    std::string bytes;
    int width;
    std::size_t count;
  };
  // Only padding inside the last group is tolerated: 0x05 announces two groups, 16 values, where 3
  // are wanted and one group would do. A repeated run has no padding, so five repeats for a count
  // of 4 are refused too. In the width case, the value 2 does not fit in one bit.
  const Case cases[] = {
      {"bytes end before the values", std::string("\x04\x01", 2), 1, 5},
      {"a repeated run past the count", std::string("\x0a\x01", 2), 1, 4},
      {"bit-packed groups past the count", std::string("\x05\xff\xff", 3), 1, 3},
      {"a bit-packed group cut short", std::string("\x03", 1), 3, 8},
      {"a repeated value wider than its width", std::string("\x02\x02", 2), 1, 1},
      {"a width past 32", std::string("\x02\x00", 2), 33, 1},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(test_support::decode_rle_hybrid(c.bytes, c.width, c.count), std::runtime_error) << c.name;
  }
}

// A file the reader reads, damaged in ways that must make it refuse.
TEST(ReadTable, RefusesDamagedFiles) {
  const std::string good = write_file({"v"}, {{Cell("alpha")}, {Cell()}, {Cell("beta")}}, 3, build_writer_settings(10));
  // Shows that the undamaged file reads, so the refusals below come from the damage.
  ASSERT_NO_THROW(test_support::read_table(good));
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string bad_magic = good;
  bad_magic[0] = 'Q';
  std::string footer_too_long = good;
  // The file ends with a four-byte little-endian footer length and a four-byte magic. This is the
  // length's third byte, so 0x7f there makes it at least 127 * 65536 = 8323072, far more than this
  // file holds.
  footer_too_long[good.size() - 6] = '\x7f';
  std::string page_garbled = good;
  // The first page header starts right after the four-byte magic. Both magics and the footer stay
  // intact, so the reader gets as far as the page before it has to refuse.
  for (std::size_t i = 4; i < 12; ++i) page_garbled[i] = '\xff';
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 1)},
      {"no magic at the start", bad_magic},
      {"footer longer than the file", footer_too_long},
      {"first page header garbled", page_garbled},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_THROW(test_support::read_table(c.bytes), std::runtime_error) << c.name;
}

}  // namespace
}  // namespace gridpack::parquet
