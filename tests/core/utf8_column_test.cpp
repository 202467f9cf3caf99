/*
 * Text columns are built by one append per row and a finish, then read back as the raw buffers:
 * offsets, joined data and validity bitmap. The size bound of the builder is tried with a small
 * limit in place of the default. The last test puts such columns under a schema and checks which
 * combinations make a batch.
 */
#include "columnar/record_batch.hpp"
#include "columnar/utf8_column.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gridpack {
namespace {

Utf8Column build(const std::vector<std::optional<std::string>>& values) {
  Utf8ColumnBuilder builder;
  for (const auto& v : values) {
    if (v) builder.append(*v); else builder.append_null();
  }
  return builder.finish().value();
}

TEST(Utf8Column, LaysOutOffsetsDataAndValidityLikeArrow) {
  const Utf8Column column = build({"ab", std::nullopt, "", "cde", std::nullopt, "f", "g", "h", "i"});
  EXPECT_EQ(column.length(), 9u);
  EXPECT_EQ(column.null_count(), 2u);
  // Row i runs from offset i to offset i + 1, so nine rows need ten offsets. Row 1 (null) and row
  // 2 (empty) both span 2 to 2; only the bitmap tells them apart.
  EXPECT_EQ(std::vector<std::int32_t>(column.offsets().begin(), column.offsets().end()),
            (std::vector<std::int32_t>{0, 2, 2, 2, 5, 5, 6, 7, 8, 9}));
  EXPECT_EQ(column.data(), "abcdefghi");
  // Rows 1 and 4 are null: 0b11101101, then row 8 valid with padding bits zero.
  ASSERT_EQ(column.validity().size(), 2u);
  EXPECT_EQ(column.validity()[0], 0b11101101);
  EXPECT_EQ(column.validity()[1], 0b00000001);
  EXPECT_TRUE(column.is_null(1));
  EXPECT_FALSE(column.is_null(2));
  EXPECT_EQ(column.value(3), "cde");
}

TEST(Utf8Column, NoNullsMeansNoBitmap) {
  const Utf8Column column = build({"x", ""});
  EXPECT_TRUE(column.validity().empty());
  EXPECT_FALSE(column.is_null(1));
}

TEST(Utf8Column, RefusesTextsPastTheOffsetLimit) {
  Utf8ColumnBuilder builder(10);
  builder.append("12345");
  builder.append("67890");  // Exactly at the bound: still fits.
  ASSERT_TRUE(builder.finish().has_value());

  builder.append("12345");
  builder.append_null();
  builder.append("678901");  // One byte past the bound.
  // Appending goes on after the bound is passed (5 + 6 = 11 bytes against 10); the refusal comes
  // from finish.
  builder.append("x");
  EXPECT_FALSE(builder.finish().has_value());

  builder.append("ok");  // A failed finish leaves the builder reusable.
  EXPECT_TRUE(builder.finish().has_value());
  // The largest 32-bit signed offset, 2^31 - 1: the last offset equals the data size and must
  // still fit.
  EXPECT_EQ(Utf8ColumnBuilder::kMaxDataBytes, 2147483647u);
}

TEST(RecordBatch, ChecksColumnsAgainstSchema) {
  const SchemaPtr schema = make_utf8_schema({"a", "b"});
  struct Case {
    const char* name;
    std::vector<std::vector<std::optional<std::string>>> columns;
    bool ok;
  } cases[] = {
      {"matching", {{"1", "2"}, {std::nullopt, "y"}}, true},
      {"too few columns", {{"1", "2"}}, false},
      {"too many columns", {{"1"}, {"2"}, {"3"}}, false},
      {"lengths differ", {{"1", "2"}, {"x"}}, false},
  };
  for (const auto& c : cases) {
    std::vector<Utf8Column> columns;
    for (const auto& values : c.columns) columns.push_back(build(values));
    auto batch = RecordBatch::make(schema, std::move(columns));
    EXPECT_EQ(batch.has_value(), c.ok) << c.name;
    if (batch) {
      EXPECT_EQ(batch->num_rows(), 2u);
    }
  }

  // Field "a" is not nullable here, so a single null is enough to refuse the batch.
  auto strict = std::make_shared<const Schema>(std::vector<Field>{{"a", false}});
  std::vector<Utf8Column> with_null;
  with_null.push_back(build({std::nullopt}));
  EXPECT_FALSE(RecordBatch::make(strict, std::move(with_null)).has_value());
}

}  // namespace
}  // namespace gridpack
