/*
 * Checks the base64 encoder, then a serialized Arrow schema: its eight-byte frame, the column
 * names stored inside, and that the metadata value is the base64 form of that same message.
 */
#include "parquet/arrow_schema.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gridpack::parquet {
namespace {

TEST(ArrowSchema, Base64FollowsRfc4648) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : vectors) EXPECT_EQ(base64_encode(in), out) << in;
  // The 24 bits split into 111110 111111 111110 111111, the values 62, 63, 62, 63.
  EXPECT_EQ(base64_encode(std::string("\xFB\xFF\xBF", 3)), "+/+/");  // The two symbols past 61.
}

// Builds the number from little-endian bytes on any host; the cast through unsigned char keeps
// bytes from 0x80 up from being sign-extended.
std::uint32_t u32_at(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int b = 0; b < 4; ++b)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + b])) << (8 * b);
  return v;
}

TEST(ArrowSchema, MessageIsFramedAndHoldsTheNames) {
  const SchemaPtr schema = make_utf8_schema({"plain", "Größe mit Leerzeichen"});
  const std::string message = arrow_schema_message(*schema);
  EXPECT_EQ(u32_at(message, 0), 0xffffffffu);
  EXPECT_EQ(u32_at(message, 4), message.size() - 8) << "nothing may follow the flatbuffer";
  // Names are stored as flatbuffer strings: length, bytes, terminating zero.
  for (const std::string name : {"plain", "Größe mit Leerzeichen"}) {
    std::string stored(4, '\0');
    // The length counts bytes, not characters: the second name has 21 characters but 23 bytes in
    // UTF-8.
    for (int b = 0; b < 4; ++b) stored[b] = static_cast<char>((name.size() >> (8 * b)) & 0xff);
    stored += name;
    stored.push_back('\0');
    EXPECT_NE(message.find(stored), std::string::npos) << name;
  }
  EXPECT_EQ(arrow_schema_metadata_value(*schema), base64_encode(message));
}

}  // namespace
}  // namespace gridpack::parquet
