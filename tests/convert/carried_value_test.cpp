// A chunk carries each cell as its value, unrendered, and the batch worker
// renders it: every kind must read back as what the reader delivered and
// come out as the text cell_to_text gives the value, by every way a batch
// is built (the chunk's own text_of, both layouts of column values, and the
// rows of a record batch). The text limit counts the rendered texts, not
// the carried bytes. This executable links a text column limit of 64 KiB
// (small_text_column_limit.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "convert/batch_builder.hpp"
#include "convert/carried_value.hpp"
#include "convert/cell_chunk.hpp"
#include "convert/chunk_columns.hpp"
#include "convert/chunk_of.hpp"
#include "workbook/cell_text.hpp"

namespace gridpack {
namespace {

using test_support::table_of;

CellValue text_value(CellKind kind, std::string text) {
  CellValue value;
  value.kind = kind;
  value.text = std::move(text);
  return value;
}

// A number the workbook stores as `stored` (kept alive by the caller), of
// reader kind floating or date_time.
CellValue stored_number(const std::string& stored, CellKind kind = CellKind::floating, bool duration = false) {
  CellValue value;
  value.kind = kind;
  value.is_duration = duration;
  value.number_text = stored;
  value.number = -12345.0;  // Not read for a stored number: must not show.
  return value;
}

CellValue double_number(double number, CellKind kind = CellKind::floating) {
  CellValue value;
  value.kind = kind;
  value.number = number;
  return value;
}

CellValue other(CellKind kind, auto set) {
  CellValue value;
  value.kind = kind;
  set(value);
  return value;
}

struct KindCase {
  const char* name;
  CellValue value;
  CarriedKind kind;
  std::string text;  // The cell text, as before values were carried.
};

// Kept alive for the stored numbers' views.
const std::string kOwn = "123.25";
const std::string kShortened = "527.1799999999999";
const std::string kHuge = "1E+300";
const std::string kNegativeInteger = "-9007199254740991";
const std::string kSerial = "45000.5";

std::vector<KindCase> kind_cases() {
  return {
      {"text", text_value(CellKind::text, "abc"), CarriedKind::text, "abc"},
      {"empty value", CellValue{}, CarriedKind::text, ""},
      {"iso date-time text", text_value(CellKind::iso_date_time, "2023-03-15T12:00:00"), CarriedKind::text,
       "2023-03-15T12:00:00"},
      {"shared string",
       other(CellKind::shared_text,
             [](CellValue& v) {
               v.shared_index = 1;  // A reader sets both.
               v.shared = "beta";
             }), CarriedKind::shared_text,
       "beta"},
      {"stored number that is its own text", stored_number(kOwn), CarriedKind::stored_number, "123.25"},
      {"stored number written with more digits", stored_number(kShortened), CarriedKind::stored_number,
       "527.18"},
      {"stored number rendered from its double", stored_number(kHuge), CarriedKind::stored_number,
       "1" + std::string(300, '0')},
      {"stored negative integer", stored_number(kNegativeInteger), CarriedKind::stored_number,
       "-9007199254740991"},
      {"stored date-time serial", stored_number(kSerial, CellKind::date_time), CarriedKind::stored_number,
       "45000.5"},
      {"stored duration serial", stored_number(kSerial, CellKind::date_time, true), CarriedKind::stored_number,
       "45000.5"},
      {"double", double_number(0.1), CarriedKind::number, "0.1"},
      {"negative zero double", double_number(-0.0), CarriedKind::number, "-0"},
      {"large double", double_number(1e21), CarriedKind::number, "1000000000000000000000"},
      {"not-a-number double", double_number(std::numeric_limits<double>::quiet_NaN()), CarriedKind::number,
       "NaN"},
      {"date-time double", double_number(44927.25, CellKind::date_time), CarriedKind::number, "44927.25"},
      {"integer", other(CellKind::integer, [](CellValue& v) { v.integer = -42; }), CarriedKind::integer,
       "-42"},
      {"smallest integer",
       other(CellKind::integer, [](CellValue& v) { v.integer = std::numeric_limits<std::int64_t>::min(); }),
       CarriedKind::integer, "-9223372036854775808"},
      {"true", other(CellKind::boolean, [](CellValue& v) { v.boolean = true; }), CarriedKind::boolean, "true"},
      {"false", other(CellKind::boolean, [](CellValue& v) { v.boolean = false; }), CarriedKind::boolean,
       "false"},
      {"error", other(CellKind::error, [](CellValue& v) { v.error = CellErrorKind::div0; }),
       CarriedKind::error, "Div0"},
      {"last error kind", other(CellKind::error, [](CellValue& v) { v.error = CellErrorKind::getting_data; }),
       CarriedKind::error, "GettingData"},
  };
}

// What a carried value must read back as, field by field, for its kind.
void expect_read_back(const CarriedValue& got, const KindCase& c) {
  ASSERT_EQ(got.kind, c.kind);
  const CellValue& v = c.value;
  switch (c.kind) {
    case CarriedKind::text: EXPECT_EQ(got.text, c.text); break;
    case CarriedKind::shared_text: EXPECT_EQ(got.shared_index, v.shared_index); break;
    case CarriedKind::stored_number:
      EXPECT_EQ(got.text, v.number_text);
      EXPECT_EQ(got.serial, v.kind == CellKind::date_time);
      EXPECT_EQ(got.duration, v.is_duration);
      break;
    case CarriedKind::number:
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got.number), std::bit_cast<std::uint64_t>(v.number));
      EXPECT_EQ(got.serial, v.kind == CellKind::date_time);
      EXPECT_FALSE(got.duration);
      break;
    case CarriedKind::integer: EXPECT_EQ(got.integer, v.integer); break;
    case CarriedKind::boolean: EXPECT_EQ(got.boolean, v.boolean); break;
    case CarriedKind::error: EXPECT_EQ(got.error, v.error); break;
  }
}

TEST(CarriedValues, EachKindReadsBackAndRendersAsItsCellText) {
  const SharedStringTable table = table_of({"alpha", "beta"});
  const std::vector<KindCase> cases = kind_cases();
  // Every case in a row of its own (column 0), and all of them again side
  // by side in one row (column i), so that each kind follows every other
  // in a run.
  CellChunk chunk;
  chunk.strings = &table;
  for (std::uint32_t i = 0; i < cases.size(); ++i) chunk.append(i, 0, cases[i].value);
  for (std::uint32_t i = 0; i < cases.size(); ++i) chunk.append(static_cast<std::uint32_t>(cases.size()), i, cases[i].value);
  ASSERT_EQ(chunk.cells.size(), 2 * cases.size());

  std::string scratch;
  for (std::size_t cell = 0; cell < chunk.cells.size(); ++cell) {
    const KindCase& c = cases[cell % cases.size()];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.text, cell_to_text(c.value)) << "the case's text is not the reader value's";
    const std::uint32_t run = cell < cases.size() ? static_cast<std::uint32_t>(cell) : static_cast<std::uint32_t>(cases.size());
    expect_read_back(chunk.value_of(run, cell), c);
    EXPECT_EQ(chunk.text_of(run, cell, scratch), c.text);
  }

  // Both layouts, and the record batch, show the same texts.
  const std::uint64_t columns = cases.size();
  const std::size_t rows = cases.size() + 1;
  ChunkColumns values;
  values.lay_out_values(chunk, columns, 0);
  ChunkColumns general(chunk, columns, 0);
  ASSERT_EQ(values.row_count(), rows);
  ASSERT_TRUE(values.check_text_limit());
  std::vector<std::string> names;
  for (std::uint64_t k = 0; k < columns; ++k) names.push_back(std::to_string(k));
  ColumnStoragePool pool;
  Result<RecordBatch> batch = build_record_batch(make_utf8_schema(names), chunk, 0, pool);
  ASSERT_TRUE(batch.has_value());
  // Column 0 holds case r in row r and case 0 in the last row; column k > 0
  // only case k, in the last row.
  auto case_at = [&](std::uint64_t k, std::size_t r) -> const KindCase* {
    if (k == 0) return &cases[r < cases.size() ? r : 0];
    return r == cases.size() ? &cases[k] : nullptr;
  };
  std::vector<TextRef> refs;
  for (std::uint64_t k = 0; k < columns; ++k) {
    const std::span<const TextRef> by_value = values.column_values(k);
    general.column_refs(k, refs);
    for (std::size_t r = 0; r < rows; ++r) {
      SCOPED_TRACE(testing::Message() << "column " << k << ", row " << r);
      const KindCase* const c = case_at(k, r);
      if (c == nullptr) {
        EXPECT_TRUE(by_value[r].is_null());
        EXPECT_TRUE(refs[r].is_null());
        EXPECT_TRUE(batch->column(k).is_null(r));
        continue;
      }
      EXPECT_EQ(by_value[r].view(), c->text) << c->name;
      EXPECT_EQ(refs[r].view(), c->text) << c->name;
      EXPECT_EQ(batch->column(k).value(r), c->text) << c->name;
      // A shared string keeps its table entry; every other value is a text.
      const std::uint32_t key = c->kind == CarriedKind::shared_text
                                    ? c->value.shared_index + TextRef::kFirstEntryKey
                                    : TextRef::kTextKey;
      EXPECT_EQ(by_value[r].key(), key) << c->name;
      EXPECT_EQ(refs[r].key(), key) << c->name;
    }
  }
}

// Texts rendered for a table of columns fill several blocks of the
// worker's storage: each must still read as its number once the whole
// table is filled.
TEST(CarriedValues, RenderedTextsStayValidAcrossTheTable) {
  constexpr std::uint32_t kRows = 2000;
  constexpr std::uint32_t kColumns = 12;  // About 400 KiB of rendered texts, 34 KiB a column.
  CellChunk chunk;
  auto number_at = [](std::uint32_t r, std::uint32_t c) { return (r * 131 + c * 7) * 0.001 + 1e5 * c; };
  for (std::uint32_t r = 0; r < kRows; ++r) {
    for (std::uint32_t c = 0; c < kColumns; ++c) chunk.append(r, c, double_number(number_at(r, c)));
  }
  ChunkColumns values;
  values.lay_out_values(chunk, kColumns, 0);
  ASSERT_TRUE(values.check_text_limit());
  std::vector<std::span<const TextRef>> table;
  for (std::uint32_t c = 0; c < kColumns; ++c) table.push_back(values.column_values(c));
  // All columns asked for before any is read: one table holds them all.
  for (std::uint32_t c = 0; c < kColumns; ++c) {
    for (std::uint32_t r = 0; r < kRows; ++r) {
      std::string expected;
      append_float_text(number_at(r, c), expected);
      ASSERT_EQ(table[c][r].view(), expected) << "row " << r << ", column " << c;
    }
  }
}

TEST(CarriedValues, TextLimitCountsRenderedTextsNotCarriedBytes) {
  // "1E+300" carries 7 bytes and renders to 301 characters, as 1e300 does
  // from its 9 carried bytes: 300 of them pass this executable's 64 KiB a
  // column, 200 do not. The same text as a text is 7 bytes in the column.
  struct Case {
    const char* name;
    CellValue value;
    std::uint32_t rows;
    bool fits;
  } cases[] = {
      {"300 stored numbers of 301 characters", stored_number(kHuge), 300, false},
      {"200 stored numbers of 301 characters", stored_number(kHuge), 200, true},
      {"300 doubles of 301 characters", double_number(1e300), 300, false},
      {"300 texts of their stored form", text_value(CellKind::text, kHuge), 300, true},
  };
  ChunkColumns values;
  ColumnStoragePool pool;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellChunk chunk;
    for (std::uint32_t r = 0; r < c.rows; ++r) chunk.append(r, 0, c.value);
    values.lay_out_values(chunk, 1, 0);
    const ChunkColumns general(chunk, 1, 0);
    EXPECT_EQ(values.check_text_limit().has_value(), c.fits);
    EXPECT_EQ(general.check_text_limit().has_value(), c.fits);
    Result<RecordBatch> batch = build_record_batch(make_utf8_schema({"n"}), chunk, 0, pool);
    ASSERT_EQ(batch.has_value(), c.fits);
    if (!c.fits) {
      ASSERT_NE(batch.error().cause(), nullptr);
      EXPECT_EQ(batch.error().cause()->message(), "Text column too large for 32-bit offsets");
    }
  }
}

}  // namespace
}  // namespace gridpack
