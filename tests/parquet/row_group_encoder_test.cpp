/*
 * Writes the same cells to two Parquet files by two routes and expects identical bytes. One route
 * builds whole text columns, joins them in a RecordBatch and calls encode; the other calls
 * begin_row_group, passes TextRef values to encode_column once per column, then calls
 * finish_row_group. Cells come from a function of row and column, and may be null, a text of their
 * own or an index into a shared string table. A last test covers calls that the column-by-column
 * route refuses.
 */
#include "parquet/row_group_encoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "columnar/record_batch.hpp"
#include "columnar/text_ref.hpp"
#include "parquet/file_writer.hpp"
#include "parquet/thrift_compact_reader.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"
#include "support/row_name.hpp"

namespace gridpack::parquet {
namespace {

// A cell of the cases below: null, a text of its own, or entry `index` of
// the case's string table.
struct Cell {
  enum Kind { kNull, kText, kEntry } kind = kNull;
  std::string text;
  std::uint32_t index = 0;
};

Cell null_cell() { return Cell{}; }
Cell text_cell(std::string t) { return Cell{Cell::kText, std::move(t), 0}; }
Cell entry_cell(std::uint32_t index) { return Cell{Cell::kEntry, {}, index}; }

std::string hundred_bytes(std::size_t n) {
  // The decimal number comes first and v fills the rest, so different numbers give different texts
  // of exactly 100 bytes.
  std::string s = std::to_string(n);
  return s + std::string(100 - s.size(), 'v');
}

struct RefColumnsRow {
  const char* name;
  std::vector<std::string> table;
  std::size_t batch_size;  // Rows per row group.
  std::size_t rows;        // In all; the last row group holds the rest.
  std::size_t columns;
  std::function<Cell(std::size_t row, std::size_t column)> cell;
  bool plain_pages = false;  // Column 0 falls back to PLAIN in the first row group.
};

void PrintTo(const RefColumnsRow& c, std::ostream* os) { *os << c.name; }

// 70000 entries of 97 texts, so that equal texts lie under indices on both
// sides of 16384, where the dictionary's flat key array ends.
std::vector<std::string> wide_table() {
  std::vector<std::string> table;
  // Entries 97 apart are equal: indices 0 and 16393 both hold t0, one on each side of 16384.
  for (std::size_t k = 0; k < 70000; ++k) table.push_back("t" + std::to_string(k % 97));
  return table;
}

const RefColumnsRow kRefColumnsRows[] = {
    {"equal texts under indices below and above the flat key range", wide_table(), 3000, 9000, 2,
     [](std::size_t r, std::size_t c) {
       if (c == 1 && r % 5 == 0) return text_cell("t" + std::to_string(r % 97));
       if (r % 11 == 0) return null_cell();
       // 7919 shares no factor with 70000, so this formula does not repeat an index in column 0
       // within the 9000 rows. Rows 1, 2 and 3 give 7919, 15838 and 23757, which crosses 16384
       // early.
       return entry_cell(static_cast<std::uint32_t>((r * 7919 + c * 65536) % 70000));
     }},
    {"two indices of one text share one dictionary entry", {"a", "b", "a", "b", "c"}, 100, 250, 2,
     [](std::size_t r, std::size_t c) { return entry_cell(static_cast<std::uint32_t>((r + c) % 5)); }},
    {"shared and carried texts equal to each other", {"x0", "x1", "x2", "x3", "x0"}, 64, 200, 2,
     [](std::size_t r, std::size_t c) {
       if (c == 1 && r % 7 == 0) return null_cell();
       const auto k = static_cast<std::uint32_t>(r % 5);
       // Entries 0 and 4 are both x0, and k % 4 maps k = 4 to x0 as well, so odd rows carry the
       // same texts that even rows refer to by index.
       return r % 2 == 0 ? entry_cell(k) : text_cell("x" + std::to_string(k % 4));
     }},
    {"PLAIN fallback at the row the texts give", {}, 12000, 24000, 1,
     [](std::size_t r, std::size_t) {
       // Entry r % 11000 of 11000 distinct 100-byte texts: the dictionary
       // passes 1 MiB within the first row group; every third cell carries
       // its text instead.
       const auto k = static_cast<std::uint32_t>(r % 11000);
       // At 100 bytes each, 11000 texts come to 1100000 bytes, past the 1048576 of 1 MiB.
       return r % 3 == 0 ? text_cell(hundred_bytes(k)) : entry_cell(k);
     },
     true},
    {"entries of earlier pages widen a later page's bounds", {"m", "a", "z", "q", "b"}, 45000, 45000, 2,
     [](std::size_t r, std::size_t c) {
       // Pages hold 20000 rows: the later pages use only entries the first
       // page added, in an order that moves both bounds.
       if (c == 1) return text_cell(std::to_string(r % 13));
       // Row 40000 opens the third page with m; b follows at 40005 and lowers the minimum, q at
       // 40012 and z at 40019 raise the maximum, and a at 40026 lowers the minimum again.
       return r < 20000 ? entry_cell(static_cast<std::uint32_t>(r % 5))
                        : entry_cell(static_cast<std::uint32_t>(4 - (r / 7) % 5));
     }},
    {"nulls, empty texts and an empty shared string", {"", "e"}, 50, 120, 3,
     [](std::size_t r, std::size_t c) {
       if (c == 0) return null_cell();
       // Column 1 sets a null beside an empty table entry and an empty text of its own: the last
       // two are equal, the null is not.
       if (c == 1) return r % 3 == 0 ? null_cell() : r % 3 == 1 ? entry_cell(0) : text_cell("");
       return r % 2 == 0 ? entry_cell(1) : entry_cell(0);
     }},
    {"long texts under several indices cut in the statistics", {}, 30, 90, 1,
     [](std::size_t r, std::size_t) { return entry_cell(static_cast<std::uint32_t>(r % 6)); }},
};

class RefColumns : public ::testing::TestWithParam<RefColumnsRow> {
 protected:
  // The row's name and the route are part of the file name, so rows do not overwrite each other's
  // files.
  std::string path(const char* which) const {
    return ::testing::TempDir() + "gridpack_ref_columns_" + test_support::row_name(GetParam().name) +
           "_" + which + ".parquet";
  }
};

TEST_P(RefColumns, EncodeTheBytesTheirTextsGive) {
  const RefColumnsRow& c = GetParam();
  std::vector<std::string> table = c.table;
  if (table.empty()) {
    // Cases without a table of their own: 11000 hundred-byte texts, or six
    // long ones of which the first and fourth are equal.
    if (c.columns == 1 && c.batch_size == 30) {
      // The six texts are 70, 71 and 72 bytes of p, q and r: entry 3 repeats entry 0, 4 repeats 1
      // and 5 repeats 2.
      for (int k = 0; k < 6; ++k) table.push_back(std::string(70 + k % 3, static_cast<char>('p' + k % 3)));
    } else {
      for (std::size_t k = 0; k < 11000; ++k) table.push_back(hundred_bytes(k));
    }
  }
  std::vector<std::string> names;
  for (std::size_t k = 0; k < c.columns; ++k) names.push_back("c" + std::to_string(k));
  const SchemaPtr schema = make_utf8_schema(names);
  const WriterSettings settings = build_writer_settings(c.batch_size);

  auto by_text = FileWriter::create(*OutputFile::create(path("texts")), schema, settings);
  auto by_ref = FileWriter::create(*OutputFile::create(path("refs")), schema, settings);
  ASSERT_TRUE(by_text.has_value() && by_ref.has_value());
  auto text_encoder = RowGroupEncoder::create(schema, settings);
  auto ref_encoder = RowGroupEncoder::create(schema, settings);
  ASSERT_TRUE(text_encoder.has_value() && ref_encoder.has_value());
  EncodedRowGroup text_group;
  EncodedRowGroup ref_group;
  std::vector<std::string> carried;  // Texts the refs point into.
  std::vector<TextRef> values;       // One column, reused for the next.
  for (std::size_t first = 0; first < c.rows; first += c.batch_size) {
    const std::size_t rows = std::min(c.batch_size, c.rows - first);
    std::vector<Utf8Column> columns;
    ASSERT_TRUE(ref_encoder->begin_row_group(rows, ref_group).has_value());
    for (std::size_t k = 0; k < c.columns; ++k) {
      Utf8ColumnBuilder builder;
      values.clear();
      // The vector gets its full length before a TextRef points into it, because growing it later
      // would move the strings and leave the refs dangling. The next column overwrites these
      // texts, so a ref is good only until its encode_column returns.
      carried.assign(rows, std::string());
      for (std::size_t r = 0; r < rows; ++r) {
        const Cell cell = c.cell(first + r, k);
        if (cell.kind == Cell::kNull) {
          builder.append_null();
          values.push_back(TextRef::null());
        } else if (cell.kind == Cell::kText) {
          builder.append(cell.text);
          carried[r] = cell.text;
          values.push_back(TextRef::text(carried[r]));
        } else {
          builder.append(table.at(cell.index));
          // The ref is given both index and text; the call to at in the line before has already
          // checked the index.
          values.push_back(TextRef::entry(cell.index, table[cell.index]));
        }
      }
      columns.push_back(*builder.finish());
      ASSERT_TRUE(ref_encoder->encode_column(values, ref_group).has_value()) << "column " << k;
    }
    ASSERT_TRUE(ref_encoder->finish_row_group(ref_group).has_value());
    // Without this check the case could pass although the dictionary had not filled up, and the
    // fallback would go uncompared.
    if (c.plain_pages && first == 0) {
      const auto& encodings = ref_group.columns[0].metadata.encodings;
      EXPECT_NE(std::find(encodings.begin(), encodings.end(), Encoding::kPlain), encodings.end())
          << "the case should reach the PLAIN fallback";
    }
    const RecordBatch batch = *RecordBatch::make(schema, std::move(columns));
    ASSERT_TRUE(text_encoder->encode(batch, text_group).has_value());
    ASSERT_TRUE((*by_text)->append_row_group(text_group).has_value());
    ASSERT_TRUE((*by_ref)->append_row_group(ref_group).has_value());
  }
  // Both files are closed before they are read back, so the comparison covers their footers too.
  ASSERT_TRUE((*by_text)->close().has_value());
  ASSERT_TRUE((*by_ref)->close().has_value());
  EXPECT_TRUE(test_support::read_file_bytes(path("refs")) == test_support::read_file_bytes(path("texts")))
      << "columns by reference give other bytes than their texts";
}

INSTANTIATE_TEST_SUITE_P(Rows, RefColumns, ::testing::ValuesIn(kRefColumnsRows),
                         test_support::RowName<RefColumnsRow>());

TEST(RowGroupEncoder, ColumnByColumnRefusesColumnsThatDoNotFit) {
  const SchemaPtr schema = make_utf8_schema({"a", "b"});
  auto encoder = RowGroupEncoder::create(schema, build_writer_settings(10));
  ASSERT_TRUE(encoder.has_value());
  EncodedRowGroup group;
  const std::vector<TextRef> two = {TextRef::text("x"), TextRef::null()};
  const std::vector<TextRef> three = {TextRef::text("x"), TextRef::null(), TextRef::text("y")};

  // Neither refusal stops the encoder: the valid begin_row_group that follows succeeds.
  EXPECT_FALSE(encoder->begin_row_group(0, group)) << "an empty row group";
  EXPECT_FALSE(encoder->begin_row_group(11, group)) << "more rows than a row group holds";

  // A column short of the others' rows stops the encoder.
  ASSERT_TRUE(encoder->begin_row_group(2, group).has_value());
  // Three values meet a row group of two rows here, and after this failure even a valid
  // begin_row_group is refused.
  EXPECT_FALSE(encoder->encode_column(three, group));
  EXPECT_FALSE(encoder->begin_row_group(2, group)) << "the encoder goes on after a failure";

  auto fresh = RowGroupEncoder::create(schema, build_writer_settings(10));
  ASSERT_TRUE(fresh->begin_row_group(2, group).has_value());
  ASSERT_TRUE(fresh->encode_column(two, group).has_value());
  // Unlike the failure above, this one leaves the encoder usable: the next begin_row_group
  // succeeds and takes both columns afresh.
  EXPECT_FALSE(fresh->finish_row_group(group)) << "a row group short of a column";
  ASSERT_TRUE(fresh->begin_row_group(2, group).has_value());
  ASSERT_TRUE(fresh->encode_column(two, group).has_value());
  ASSERT_TRUE(fresh->encode_column(two, group).has_value());
  EXPECT_FALSE(fresh->encode_column(two, group)) << "a column past the schema's";
}

}  // namespace
}  // namespace gridpack::parquet
