/*
 * Pins down the exact bytes the encoder appends to its string. Each test makes its calls in the
 * order the output should have and compares the result through bytes_of. Fields are written
 * between begin_struct and end_struct, and list elements straight after their list header.
 */
#include "parquet/thrift_compact_encoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gridpack::parquet {
namespace {

std::vector<int> bytes_of(const std::string& s) {
  std::vector<int> out;
  // The cast keeps bytes from 0x80 up positive where plain char is signed.
  for (char c : s) out.push_back(static_cast<unsigned char>(c));
  return out;
}

TEST(ThriftCompactEncoder, VarintsAndZigzag) {
  struct Case {
    const char* name;
    std::int64_t value;
    std::vector<int> bytes;
  };
  // Zigzag turns n into 2n, or -2n - 1 when negative; the result goes out seven bits per byte,
  // lowest first. So 300 becomes 600, written 0xd8 0x04.
  const Case cases[] = {
      {"zero", 0, {0x00}},
      {"minus one", -1, {0x01}},
      {"one", 1, {0x02}},
      {"largest one-byte", 63, {0x7e}},
      {"first two-byte", 64, {0x80, 0x01}},
      {"negative two-byte", -65, {0x81, 0x01}},
      {"300", 300, {0xd8, 0x04}},
      {"int64 min", INT64_MIN, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
  };
  for (const Case& c : cases) {
    std::string out;
    ThriftCompactEncoder enc(out);
    enc.element_i64(c.value);
    EXPECT_EQ(bytes_of(out), c.bytes) << c.name;
  }
  std::string out;
  ThriftCompactEncoder enc(out);
  enc.element_i32(INT32_MIN);
  EXPECT_EQ(bytes_of(out), (std::vector<int>{0xff, 0xff, 0xff, 0xff, 0x0f}));
}

TEST(ThriftCompactEncoder, FieldHeadersUseDeltasUpTo15ElseLongForm) {
  std::string out;
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_i32(1, 5);   // delta 1
  enc.field_i64(16, 1);  // delta 15: still short
  enc.field_i32(32, 0);  // delta 16: long form, id zigzagged
  enc.field_i16(3, -1);  // going back: long form
  enc.end_struct();
  // A short header packs the delta above the type: 0xf6 is delta 15, type 6. The long form 0x05
  // 0x40 is type 5, then id 32 zigzagged to 64.
  EXPECT_EQ(bytes_of(out),
            (std::vector<int>{0x15, 0x0a, 0xf6, 0x02, 0x05, 0x40, 0x00, 0x04, 0x06, 0x01, 0x00}));
}

TEST(ThriftCompactEncoder, BoolsBinaryAndNestedStructs) {
  std::string out;
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_bool(1, true);
  enc.field_bool(2, false);
  enc.field_struct_begin(5);
  enc.field_binary(1, "ab");
  enc.end_struct();
  enc.field_i32(6, 7);  // Delta from 5: the nested struct's ids did not leak out.
  enc.end_struct();
  EXPECT_EQ(bytes_of(out),
            (std::vector<int>{0x11, 0x12, 0x3c, 0x18, 0x02, 'a', 'b', 0x00, 0x15, 0x0e, 0x00}));
}

TEST(ThriftCompactEncoder, ListHeadersShortAndLong) {
  std::string out;
  ThriftCompactEncoder enc(out);
  enc.begin_struct();
  enc.field_list_begin(1, CompactType::kI32, 2);
  enc.element_i32(1);
  enc.element_i32(-1);
  enc.field_list_begin(2, CompactType::kBoolTrue, 2);
  enc.element_bool(true);
  enc.element_bool(false);
  // Fifteen is the first size that no longer fits beside the element type: 0xf8 marks it and the
  // varint 0x0f carries it.
  enc.field_list_begin(3, CompactType::kBinary, 15);
  for (int i = 0; i < 15; ++i) enc.element_binary("");
  enc.end_struct();
  std::vector<int> expected = {0x19, 0x25, 0x02, 0x01, 0x19, 0x21, 0x01, 0x02, 0x19, 0xf8, 0x0f};
  expected.insert(expected.end(), 15, 0x00);
  expected.push_back(0x00);
  EXPECT_EQ(bytes_of(out), expected);
}

}  // namespace
}  // namespace gridpack::parquet
