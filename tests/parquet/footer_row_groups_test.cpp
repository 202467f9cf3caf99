/*
 * Compares row-group metadata kept one group at a time with the bytes that the whole metadata
 * encodes to. The first half appends records to a PackedBytes, attempts a seal after each and
 * compares the blocks handed to a visitor. The second half adds synthetic row groups to a
 * FooterRowGroups without their page index offsets and expects write_footer to work those out from
 * the starts it is given. Both halves also fail the callback on its second call and expect the
 * walk to end there with that error.
 */
#include "parquet/footer_row_groups.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parquet/metadata.hpp"
#include "parquet/packed_bytes.hpp"
#include "support/row_name.hpp"

namespace gridpack::parquet {
namespace {

// ---- PackedBytes ----------------------------------------------------------

struct PackedRow {
  const char* name;
  std::size_t block_bytes;
  std::vector<std::string> records;  // Each appended, then a seal attempted.
  std::vector<std::string> blocks;   // What for_each_block hands out.
};

void PrintTo(const PackedRow& c, std::ostream* os) { *os << c.name; }

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

// The expected blocks show that a block ends once it holds at least block_bytes, and that records
// are not split. With 5, abc stays open at 3 bytes and def ends the block at 6; with 1000, 999
// bytes stay open until c makes exactly 1000. An empty record leaves no empty block, and what is
// still open at the end is handed out last.
const PackedRow kPackedRows[] = {
    {"nothing appended", 4, {}, {}},
    {"under one block stays open", 100, {"abc", "def"}, {"abcdef"}},
    {"a block ends at the first seal past its size", 5, {"abc", "def", "gh", "ijklm", "n"},
     {"abcdef", "ghijklm", "n"}},
    {"each record its own block", 1, {"x", "", "yz"}, {"x", "yz"}},
    {"large repetitive blocks", 1000, {repeated('a', 5000), repeated('b', 999), "c", repeated('d', 3)},
     {repeated('a', 5000), repeated('b', 999) + "c", repeated('d', 3)}},
};

class Packed : public ::testing::TestWithParam<PackedRow> {};

TEST_P(Packed, GivesBackItsBytesInTheBlocksItWasSealedIn) {
  const PackedRow& c = GetParam();
  PackedBytes packed(c.block_bytes);
  std::uint64_t size = 0;
  for (const std::string& record : c.records) {
    packed.append(record);
    size += record.size();
    ASSERT_TRUE(packed.seal_if_full().has_value());
    EXPECT_EQ(packed.size(), size);
  }
  std::vector<std::string> blocks;
  ASSERT_TRUE(packed
                  .for_each_block([&](std::string_view block) -> Status {
                    blocks.emplace_back(block);
                    return {};
                  })
                  .has_value());
  EXPECT_EQ(blocks, c.blocks);
  // Read twice: reading leaves the blocks as they were.
  std::string again;
  ASSERT_TRUE(packed
                  .for_each_block([&](std::string_view block) -> Status {
                    again.append(block);
                    return {};
                  })
                  .has_value());
  std::string all;
  for (const std::string& b : c.blocks) all += b;
  EXPECT_EQ(again, all);
}

INSTANTIATE_TEST_SUITE_P(Rows, Packed, ::testing::ValuesIn(kPackedRows),
                         test_support::RowName<PackedRow>());

TEST(PackedBytes, AVisitorErrorStopsTheWalk) {
  // With a size of 2 each record fills a block of its own, so three blocks stand ready. The
  // visitor fails on the second, and a count of 2 shows that the third was not visited.
  PackedBytes packed(2);
  for (const char* record : {"ab", "cd", "ef"}) {
    packed.append(record);
    ASSERT_TRUE(packed.seal_if_full().has_value());
  }
  int visited = 0;
  const Status status = packed.for_each_block([&](std::string_view) -> Status {
    return ++visited == 2 ? Status(fail("full disk")) : Status();
  });
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "full disk");
  EXPECT_EQ(visited, 2);
}

// ---- FooterRowGroups ------------------------------------------------------

// A column chunk whose fields vary with (group, column) the way real ones
// do: dictionary pages or none, statistics or none, long and short texts,
// offsets past what a few varint bytes hold.
ColumnChunkMetaData make_chunk(std::size_t g, std::size_t c) {
  ColumnChunkMetaData chunk;
  // Dictionary use and PLAIN follow g + c with different periods, so the combinations vary: a sum
  // of 4 has both, 3 has neither and 12 has PLAIN alone.
  const bool dictionary = (g + c) % 3 != 0;
  if (dictionary) chunk.encodings.push_back(Encoding::kPlainDictionary);
  if ((g + c) % 4 == 0) chunk.encodings.push_back(Encoding::kPlain);
  chunk.encodings.push_back(Encoding::kRle);
  chunk.path = "column_" + std::to_string(c);
  chunk.num_values = static_cast<std::int64_t>(g % 7 + 1);
  chunk.total_uncompressed_size = static_cast<std::int64_t>(100 + g * 13 + c);
  chunk.total_compressed_size = static_cast<std::int64_t>(90 + g * 11 + c);
  const std::int64_t base = (std::int64_t{1} << (g % 40)) + static_cast<std::int64_t>(g * 1000 + c);
  chunk.data_page_offset = base + 40;
  if (dictionary) chunk.dictionary_page_offset = base;
  chunk.statistics.null_count = static_cast<std::int64_t>(g % 2);
  // Groups with g % 5 == 1 carry a null count but no bounds. The minimum is marked inexact from 64
  // letters on, so both values of the flag occur once g reaches 64.
  if (g % 5 != 1) {
    chunk.statistics.min_value = std::string(g % 70, 'a') + std::to_string(c);
    chunk.statistics.max_value = "z" + std::to_string(g);
    chunk.statistics.is_min_value_exact = g % 70 < 64;
  }
  if (dictionary) chunk.encoding_stats.push_back({PageType::kDictionaryPage, Encoding::kPlainDictionary, 1});
  chunk.encoding_stats.push_back({PageType::kDataPage, Encoding::kPlainDictionary,
                                  static_cast<std::int32_t>(g % 3 + 1)});
  return chunk;
}

// The lengths of a chunk's page index: from one byte to past one varint byte.
PageIndexLengths make_lengths(std::size_t g, std::size_t c) {
  // For group 0 the first lengths are 1, 8 and 15 for columns 0 to 2. The remainders keep them
  // within 1 to 300, and the second lengths within 12 to 161.
  return {static_cast<std::int32_t>(1 + (g * 31 + c * 7) % 300),
          static_cast<std::int32_t>(12 + (g + c) % 150)};
}

struct FooterRow {
  const char* name;
  std::size_t row_groups;
  std::size_t columns;
  std::size_t block_bytes;
  PageIndexStarts starts;
};

void PrintTo(const FooterRow& c, std::ostream* os) { *os << c.name; }

// A Thrift compact list header holds at most 14 elements in its short form, so 15 row groups need
// a separate size. The row of 33000 passes the largest 16-bit ordinal and leaves 232 groups
// without one. The starts are only numbers to encode; no file of that size is written.
const FooterRow kFooterRows[] = {
    {"no row groups", 0, 2, PackedBytes::kDefaultBlockBytes, {4, 4}},
    {"one row group", 1, 3, PackedBytes::kDefaultBlockBytes, {1000, 1900}},
    {"fifteen row groups take the long list header", 15, 1, PackedBytes::kDefaultBlockBytes,
     {50000, 80000}},
    {"every entry its own block", 40, 4, 1, {127, 128}},
    {"entries past the last ordinal, over many blocks", 33000, 2, 4096,
     {std::int64_t{1} << 33, (std::int64_t{1} << 33) + 5000000}},
    {"page index starts far into a large file", 300, 20, 10000,
     {std::int64_t{1} << 50, (std::int64_t{1} << 50) + 3}},
};

class Footer : public ::testing::TestWithParam<FooterRow> {};

TEST_P(Footer, SplicedEntriesGiveTheBytesOfTheWholeMetadata) {
  const FooterRow& c = GetParam();
  FileMetaData metadata;
  metadata.root_name = "schema";
  for (std::size_t k = 0; k < c.columns; ++k) metadata.column_names.push_back("column_" + std::to_string(k));
  metadata.key_value_metadata = {{"ARROW:schema", "abc"}, {"k", std::string(300, 'v')}};
  metadata.created_by = "gridpack test";

  FooterRowGroups kept(c.block_bytes);
  PageIndexStarts next = c.starts;
  std::vector<PageIndexLengths> lengths;
  for (std::size_t g = 0; g < c.row_groups; ++g) {
    RowGroupMetaData group;
    group.num_rows = static_cast<std::int64_t>(g % 7 + 1);
    group.file_offset = static_cast<std::int64_t>(4 + g * 977);
    group.total_byte_size = static_cast<std::int64_t>(g * 3 + 1);
    group.total_compressed_size = static_cast<std::int64_t>(g * 2 + 1);
    // ordinal gets a 16-bit value, so groups past 32767 leave it unset rather than let the cast
    // wrap to a negative number.
    if (g <= 32767) group.ordinal = static_cast<std::int16_t>(g);
    lengths.clear();
    for (std::size_t k = 0; k < c.columns; ++k) {
      ColumnChunkMetaData chunk = make_chunk(g, k);
      lengths.push_back(make_lengths(g, k));
      // What the entry is told to ignore, and must not carry.
      chunk.column_index_offset = chunk.offset_index_offset = 99;
      chunk.column_index_length = chunk.offset_index_length = 99;
      group.columns.push_back(chunk);
    }
    // add runs before the real locations are filled in below, so the lengths are all it has to go
    // by. Had it kept the 99s, the final comparison would differ.
    ASSERT_TRUE(kept.add(group, lengths).has_value());
    // The whole metadata knows every location from the start, as the
    // writer that held it whole filled them in.
    for (std::size_t k = 0; k < c.columns; ++k) {
      ColumnChunkMetaData& chunk = group.columns[k];
      chunk.column_index_offset = next.column_indexes;
      chunk.column_index_length = lengths[k].column_index;
      chunk.offset_index_offset = next.offset_indexes;
      chunk.offset_index_length = lengths[k].offset_index;
      // Column indexes lie end to end across all groups and columns, and offset indexes do the
      // same from their own start. write_footer has to reach the same running sums in the same
      // order.
      next.column_indexes += lengths[k].column_index;
      next.offset_indexes += lengths[k].offset_index;
    }
    metadata.num_rows += group.num_rows;
    metadata.row_groups.push_back(std::move(group));
  }
  EXPECT_EQ(kept.size(), c.row_groups);

  std::string expected;
  append_file_metadata(metadata, expected);
  std::string spliced;
  std::size_t pieces = 0;
  ASSERT_TRUE(kept.write_footer(metadata, c.starts, [&](std::string_view piece) -> Status {
                    spliced.append(piece);
                    ++pieces;
                    return {};
                  })
                  .has_value());
  // The sizes must agree before std::mismatch runs, because its three-iterator form reads as far
  // into the second range as the first one goes. Comparing with == keeps a failure from printing
  // the whole footer.
  ASSERT_EQ(spliced.size(), expected.size());
  EXPECT_TRUE(spliced == expected) << "first difference at byte "
                                   << std::mismatch(spliced.begin(), spliced.end(), expected.begin()).first -
                                          spliced.begin();
  // Held in blocks, the footer goes out in as many pieces, plus its tail.
  if (c.row_groups * c.columns * 64 > c.block_bytes) {
    EXPECT_GT(pieces, 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Footer, ::testing::ValuesIn(kFooterRows),
                         test_support::RowName<FooterRow>());

TEST(FooterRowGroups, AWriteErrorEndsTheFooter) {
  FooterRowGroups kept(1);
  FileMetaData metadata;
  metadata.column_names = {"a"};
  for (std::size_t g = 0; g < 3; ++g) {
    RowGroupMetaData group;
    group.num_rows = 1;
    group.columns.push_back(make_chunk(g, 0));
    const PageIndexLengths lengths[] = {make_lengths(g, 0)};
    ASSERT_TRUE(kept.add(group, lengths).has_value());
  }
  // A block size of 1 gives each of the three groups its own block, so the footer has pieces left
  // when the second write fails. The count of 2 shows that none is offered after the error.
  int writes = 0;
  const Status status = kept.write_footer(metadata, {}, [&](std::string_view) -> Status {
    return ++writes == 2 ? Status(fail("No space left on device")) : Status();
  });
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "No space left on device");
  EXPECT_EQ(writes, 2);
}

}  // namespace
}  // namespace gridpack::parquet
