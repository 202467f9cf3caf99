/*
 * Columns of fixed-size values go through a builder that is given its type at construction, and
 * are checked by their slots and validity bitmap. Copying a range of rows and reusing the storage
 * of an older column are checked for leftovers. The last test joins text and value columns in one
 * batch, where both lists are indexed by schema field.
 */
#include "columnar/value_column.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "columnar/record_batch.hpp"

namespace gridpack {
namespace {

// Serves the types whose slots are 64-bit integers, int64 and time64_us in these tests; the type
// changes only the column's label, not the append call.
ValueColumn int64s(ColumnType type, const std::vector<std::optional<std::int64_t>>& values) {
  ValueColumnBuilder builder(type);
  for (const auto& v : values) {
    if (v) builder.append_int64(*v); else builder.append_null();
  }
  return builder.finish();
}

TEST(ValueColumn, LaysOutSlotsAndValidityLikeArrow) {
  const ValueColumn column =
      int64s(ColumnType::int64, {7, std::nullopt, -1, 3, std::nullopt, 5, 6, 8, 9});
  EXPECT_EQ(column.type(), ColumnType::int64);
  EXPECT_EQ(column.length(), 9u);
  EXPECT_EQ(column.null_count(), 2u);
  // A null's slot holds zero.
  EXPECT_EQ(std::vector<std::int64_t>(column.int64s().begin(), column.int64s().end()),
            (std::vector<std::int64_t>{7, 0, -1, 3, 0, 5, 6, 8, 9}));
  ASSERT_EQ(column.validity().size(), 2u);
  // Row i is bit i, lowest first, and a set bit means a value: nulls in rows 1 and 4 clear 2 and
  // 16, and 255 - 18 = 237.
  EXPECT_EQ(column.validity()[0], 0b11101101);
  EXPECT_EQ(column.validity()[1], 0b00000001) << "bits past the last row are zero";
  EXPECT_TRUE(column.is_null(4));
  EXPECT_FALSE(column.is_null(8));
  EXPECT_TRUE(column.doubles().empty() && column.days().empty() && column.booleans().empty());
}

TEST(ValueColumn, EachTypeFillsItsOwnStorage) {
  ValueColumnBuilder doubles(ColumnType::float64);
  doubles.append_double(-0.5);
  ValueColumnBuilder days(ColumnType::date32);
  days.append_days(-25567);
  ValueColumnBuilder booleans(ColumnType::boolean);
  booleans.append_boolean(true);
  booleans.append_null();
  const ValueColumn d = doubles.finish();
  const ValueColumn y = days.finish();
  const ValueColumn b = booleans.finish();
  EXPECT_EQ(d.doubles().size(), 1u);
  EXPECT_EQ(d.doubles()[0], -0.5);
  EXPECT_EQ(y.days()[0], -25567);
  // Booleans take a whole byte per row, unlike the validity bits, and the null in row 1 still has
  // its zero slot.
  EXPECT_EQ(std::vector<std::uint8_t>(b.booleans().begin(), b.booleans().end()),
            (std::vector<std::uint8_t>{1, 0}));
  EXPECT_TRUE(b.is_null(1));
  EXPECT_TRUE(d.validity().empty()) << "no nulls, no bitmap";
}

TEST(ValueColumn, RowsCopiedAndStorageReusedKeepValuesAndNulls) {
  const ValueColumn source = int64s(ColumnType::time64_us, {1, std::nullopt, 3, 4});
  ValueColumnBuilder builder(ColumnType::time64_us);
  // The old column has another type, three rows and a null at row 1; none of that may show in the
  // copy, whose row 1 is the valid 3.
  builder.reuse_storage(int64s(ColumnType::int64, {9, std::nullopt, 9}));
  // The arguments are the first row and a count, not an end: rows 1, 2 and 3 of the source give
  // null, 3, 4.
  builder.append_rows(source, 1, 3);
  const ValueColumn copy = builder.finish();
  EXPECT_EQ(copy.type(), ColumnType::time64_us) << "the builder's type, not the storage's";
  EXPECT_EQ(copy.length(), 3u);
  EXPECT_EQ(copy.null_count(), 1u);
  EXPECT_TRUE(copy.is_null(0));
  EXPECT_EQ(copy.int64s()[1], 3);
  EXPECT_EQ(copy.int64s()[2], 4);
  EXPECT_EQ(builder.type(), ColumnType::time64_us);
  EXPECT_EQ(builder.length(), 0u) << "finish leaves the builder empty";
}

TEST(RecordBatch, HoldsTextAndValueColumnsByField) {
  const auto schema = std::make_shared<const Schema>(
      std::vector<Field>{Field{"t", true}, Field{"n", false, ColumnType::int64}});
  const auto make = [&](std::vector<std::optional<std::int64_t>> n) {
    std::vector<Utf8Column> texts;
    Utf8ColumnBuilder copy;
    copy.append("a");
    copy.append_null();
    texts.push_back(copy.finish().value());
    // Field 1 holds integers, so its place in the text list is filled with an empty column to keep
    // the indexes in step with the schema; values[0] does the same for the text field.
    texts.emplace_back();
    std::vector<ValueColumn> values(2);
    values[1] = int64s(ColumnType::int64, n);
    return RecordBatch::make(schema, std::move(texts), std::move(values));
  };
  const auto batch = make({1, 2});
  ASSERT_TRUE(batch.has_value());
  EXPECT_EQ(batch->num_rows(), 2u);
  EXPECT_EQ(batch->type(1), ColumnType::int64);
  EXPECT_EQ(batch->value_column(1).int64s()[1], 2);
  EXPECT_TRUE(batch->column(0).is_null(1));

  // The text column always has two rows, so a single integer leaves the lengths unequal.
  EXPECT_FALSE(make({1}).has_value()) << "columns of other lengths";
  EXPECT_FALSE(make({1, std::nullopt}).has_value()) << "a null in a field that is not nullable";
  std::vector<ValueColumn> doubles(2);
  ValueColumnBuilder d(ColumnType::float64);
  d.append_double(1);
  d.append_double(2);
  doubles[1] = d.finish();
  std::vector<Utf8Column> texts(2);
  EXPECT_FALSE(RecordBatch::make(schema, std::move(texts), std::move(doubles)).has_value())
      << "values of another type than the field's";
}

}  // namespace
}  // namespace gridpack
