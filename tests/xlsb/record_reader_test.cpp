#include "xlsb/record_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/trickle_source.hpp"
#include "xlsb/record_writer.hpp"

namespace gridpack::xlsb {
namespace {

using test_support::RecordWriter;

constexpr std::size_t kBuffer = RecordReader::kBufferSize;

// A record header whose type and size take exactly the given numbers of
// bytes: seven bits a byte, padded with bytes of zero bits.
std::string padded_header(std::uint32_t type, int type_bytes, std::size_t size, int size_bytes) {
  std::string bytes;
  const auto put = [&bytes](std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i, value >>= 7) {
      bytes += static_cast<char>((value & 0x7F) | (i + 1 < count ? 0x80 : 0));
    }
  };
  put(type, type_bytes);
  put(size, size_bytes);
  return bytes;
}

struct ReadRecord {
  std::uint32_t type;
  std::string payload;
  bool operator==(const ReadRecord&) const = default;
};

// A payload whose bytes say where in it they are, so that a payload read
// from the wrong place or spliced at a refill shows.
std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7);
  return bytes;
}

// Reads every record and its payload; the first error ends the list.
struct ReadAll {
  std::vector<ReadRecord> records;
  std::string error;
};
ReadAll read_all(const std::string& bytes, std::size_t step) {
  RecordReader reader(std::make_unique<test_support::TrickleSource>(bytes, step));
  ReadAll out;
  RecordHeader header;
  while (true) {
    auto more = reader.next(header);
    if (!more) {
      out.error = more.error().message();
      return out;
    }
    if (!*more) return out;
    auto payload = reader.read_payload();
    if (!payload) {
      out.error = payload.error().message();
      return out;
    }
    EXPECT_EQ(payload->size(), header.size);
    out.records.push_back({header.type, std::string(payload->begin(), payload->end())});
  }
}

struct Source {
  const char* name;
  std::size_t step;
};

void PrintTo(const Source& c, std::ostream* os) { *os << c.name; }
const Source kSources[] = {
    {"OneByte", 1},
    {"SevenBytes", 7},
    {"BufferLessOne", kBuffer - 1},
    {"ExactlyTheBuffer", kBuffer},
    {"Whole", SIZE_MAX},
};

// Where the record under test starts, counted back from the end of the
// first buffer load: its header or payload straddles the refill.
struct BoundaryCase {
  std::size_t before_end;
  bool wide_header;  // Two type and four size bytes; else one of each.
  Source source;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) {
  *os << (c.wide_header ? "wide" : "common") << " header, " << c.before_end << " bytes before the end, "
      << c.source.name;
}

class RecordAtBufferEndTest : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(RecordAtBufferEndTest, ReadsEveryRecordWhole) {
  const std::size_t start = kBuffer - GetParam().before_end;
  // A filler record of one-byte type and three-byte size takes the place up
  // to `start`.
  const std::size_t filler = start - 4;
  const ReadRecord wide{0x3FFF, pattern(300, 'b')};
  const ReadRecord common{7, pattern(12, 'c')};
  const bool wide_first = GetParam().wide_header;
  std::vector<ReadRecord> expected = {
      {1, pattern(filler, 'a')},
      wide_first ? wide : common,
      wide_first ? common : wide,
      {129, ""},  // No payload.
      // A payload larger than the buffer, held whole.
      {2, pattern(kBuffer + 100, 'd')},
      {3, pattern(5, 'e')},
  };
  std::string bytes = padded_header(1, 1, filler, 3) + expected[0].payload;
  ASSERT_EQ(bytes.size(), start);
  if (wide_first) bytes += padded_header(wide.type, 2, wide.payload.size(), 4) + wide.payload;
  RecordWriter rest;
  for (std::size_t i = wide_first ? 2 : 1; i < expected.size(); ++i) {
    rest.record_with_size(expected[i].type, static_cast<std::uint32_t>(expected[i].payload.size()),
                          expected[i].payload);
  }
  bytes += rest.bytes();

  const ReadAll got = read_all(bytes, GetParam().source.step);
  EXPECT_EQ(got.error, "");
  ASSERT_EQ(got.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compared whole, not printed: some payloads are larger than the buffer.
    EXPECT_TRUE(got.records[i] == expected[i]) << "record " << i << " of type " << expected[i].type;
  }
}

std::vector<BoundaryCase> boundary_cases() {
  std::vector<BoundaryCase> cases;
  // 1..6 put the six header bytes across the refill; 7 and 40 put the
  // payload across it; 0 starts the record right after a refill.
  for (const std::size_t before_end : {0, 1, 2, 3, 5, 6, 7, 40}) {
    for (const bool wide_header : {false, true}) {
      for (const Source& source : kSources) cases.push_back({before_end, wide_header, source});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Boundaries, RecordAtBufferEndTest, ::testing::ValuesIn(boundary_cases()),
                         [](const auto& info) {
                           return std::string(info.param.wide_header ? "Wide" : "Common") + "Header_" +
                                  std::to_string(info.param.before_end) + "BeforeEnd_" + info.param.source.name;
                         });

class OversizedRecordTest : public ::testing::TestWithParam<Source> {};

TEST_P(OversizedRecordTest, IsRefusedThenSkippedAndTheNextRecordReads) {
  RecordWriter writer;
  writer.record_with_size(5, 4, "abcd");
  writer.record_with_size(6, RecordReader::kMaxPayload + 1, std::string(RecordReader::kMaxPayload + 1, 'x'));
  writer.record_with_size(7, 3, "xyz");
  RecordReader reader(std::make_unique<test_support::TrickleSource>(writer.bytes(), GetParam().step));
  RecordHeader header;
  ASSERT_TRUE(reader.next(header).value());
  EXPECT_EQ(header.type, 5u);  // Its payload is never read, only skipped.

  ASSERT_TRUE(reader.next(header).value());
  EXPECT_EQ(header.type, 6u);
  EXPECT_EQ(header.size, RecordReader::kMaxPayload + 1);
  const auto refused = reader.read_payload();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Record too large to read");

  ASSERT_TRUE(reader.next(header).value());
  EXPECT_EQ(header.type, 7u);
  const auto payload = reader.read_payload();
  ASSERT_TRUE(payload.has_value()) << payload.error().message();
  EXPECT_EQ(std::string(payload->begin(), payload->end()), "xyz");
  EXPECT_FALSE(reader.next(header).value());
}

// One byte at a time passes the huge record in millions of refills; the
// larger steps show the skip across and within buffer loads.
INSTANTIATE_TEST_SUITE_P(Sources, OversizedRecordTest,
                         ::testing::Values(Source{"SevenBytes", 7}, Source{"ExactlyTheBuffer", kBuffer},
                                           Source{"Whole", SIZE_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

// A part cut short right after a full buffer load: the reader must find the
// end of the part, not read stale buffer bytes.
struct CutCase {
  const char* name;
  std::string tail;  // Bytes after a filler record that ends at the buffer's end.
  std::string error;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutAtBufferEndTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtBufferEndTest, FailsWithItsMessage) {
  const std::size_t filler = kBuffer - 4;
  const std::string bytes = padded_header(1, 1, filler, 3) + pattern(filler, 'f') + GetParam().tail;
  for (const Source& source : kSources) {
    const ReadAll got = read_all(bytes, source.step);
    EXPECT_EQ(got.error, GetParam().error) << source.name;
    EXPECT_EQ(got.records.size(), 1u) << source.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutAtBufferEndTest,
    ::testing::Values(CutCase{"TypeCutShort", "\x85", "Record header cut short by the end of the part"},
                      CutCase{"SizeCutShort", "\x05\x88", "Record header cut short by the end of the part"},
                      CutCase{"PayloadCutShort", std::string("\x05\x0A", 2) + "1234",
                              "Record cut short by the end of the part"},
                      CutCase{"TypeTooLong", "\x81\x81\x01\x00", "Record type longer than two bytes"},
                      CutCase{"SizeTooLong", "\x05\x81\x81\x81\x81\x01", "Record size longer than four bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gridpack::xlsb
