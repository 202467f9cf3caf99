/*
 * Writes small tables of nullable texts to temporary Parquet files, reads the bytes back and
 * checks the structures a reader depends on: footer, page headers and page indexes. Cells go
 * through make_batch into record batches, through a FileWriter to disk, and come back as
 * ThriftValue trees addressed by the ids in fid. A file is read back after close, because the
 * footer is at its end. check_pages follows offsets from the footer to the page index and on to
 * each page header, and several tests share it. Later tests also encode row groups apart with
 * RowGroupEncoder, compare whole files byte for byte, and make calls that must be refused.
 */
#include "parquet/file_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "columnar/record_batch.hpp"
#include "parquet/row_group_encoder.hpp"
#include "parquet/thrift_compact_reader.hpp"
#include "parquet/writer_settings.hpp"
#include "platform/output_file.hpp"
#include "support/row_name.hpp"

namespace gridpack::parquet {
namespace {

using test_support::ThriftValue;
using Cell = std::optional<std::string>;

// Field ids of the Parquet footer and page structures that these tests read.
namespace fid {
// Ids are unique only within one Thrift struct, so the same number recurs below with another
// meaning: 5 is the key-value list in the footer but the offset index length in a column chunk.
constexpr std::int16_t kVersion = 1, kSchema = 2, kNumRows = 3, kRowGroups = 4, kKeyValue = 5,
                       kCreatedBy = 6, kColumnOrders = 7;
constexpr std::int16_t kGroupColumns = 1, kGroupRows = 3;
constexpr std::int16_t kChunkMeta = 3, kOffsetIndexOffset = 4, kOffsetIndexLength = 5,
                       kColumnIndexOffset = 6, kColumnIndexLength = 7;
constexpr std::int16_t kMetaEncodings = 2, kMetaCodec = 4, kMetaNumValues = 5,
                       kMetaDataPageOffset = 9, kMetaDictionaryOffset = 11, kMetaStatistics = 12;
constexpr std::int16_t kStatsNullCount = 3, kStatsMax = 5, kStatsMin = 6, kStatsMaxExact = 7,
                       kStatsMinExact = 8;
constexpr std::int16_t kPageType = 1, kPageCompressedSize = 3, kPageDataHeader = 5,
                       kPageDictionaryHeader = 7;
constexpr std::int16_t kDataNumValues = 1, kDataEncoding = 2, kDataStatistics = 5;
constexpr std::int16_t kLocations = 1, kLocationOffset = 1, kLocationSize = 2,
                       kLocationFirstRow = 3;
constexpr std::int16_t kNullPages = 1, kMinValues = 2, kMaxValues = 3, kNullCounts = 5;
}  // namespace fid

// Values from three separate enumerations: encodings, codecs and page types. kPlainDictionary and
// kDictionaryPage are both 2 but are compared with different fields, as are kPlain and kDataPage,
// which are both 0.
constexpr int kPlain = 0, kPlainDictionary = 2, kZstd = 6, kDataPage = 0, kDictionaryPage = 2;

// The outer vector holds columns and each inner one the cells of that column, top to bottom. An
// empty optional becomes a null, while an empty string stays a value. The results of finish and
// make are dereferenced unchecked, so callers pass as many columns as the schema has, all of equal
// length.
RecordBatch make_batch(const SchemaPtr& schema, const std::vector<std::vector<Cell>>& columns) {
  std::vector<Utf8Column> built;
  for (const auto& cells : columns) {
    Utf8ColumnBuilder builder;
    for (const Cell& cell : cells) {
      if (cell) {
        builder.append(*cell);
      } else {
        builder.append_null();
      }
    }
    built.push_back(*builder.finish());
  }
  return *RecordBatch::make(schema, std::move(built));
}

// One column of `rows` texts made by `cell`.
template <typename F>
RecordBatch column_batch(const SchemaPtr& schema, std::size_t rows, F cell) {
  std::vector<Cell> cells;
  // Calls `cell` once per row in rising order, so a callable that keeps state, such as a running
  // counter, yields its values in row order.
  for (std::size_t r = 0; r < rows; ++r) cells.push_back(cell(r));
  return make_batch(schema, {cells});
}

class FileWriterTest : public ::testing::Test {
 protected:
  // One file per test: CTest runs the tests of this fixture in parallel.
  std::string path_ = ::testing::TempDir() + "gridpack_file_writer_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".parquet";

  // Writes `batches` and returns the file's bytes.
  std::string write(const SchemaPtr& schema, const std::vector<RecordBatch>& batches,
                    std::uint64_t batch_size) {
    // `batch_size` acts as the most rows a row group may hold: with 3, a batch of 7 rows gives
    // groups of 3, 3 and 1.
    auto writer =
        FileWriter::create(*OutputFile::create(path_), schema, build_writer_settings(batch_size));
    // EXPECT is used instead of ASSERT because ASSERT macros return without a value, which a
    // function returning a string cannot do.
    EXPECT_TRUE(writer.has_value());
    for (const RecordBatch& batch : batches) EXPECT_TRUE((*writer)->write_batch(batch).has_value());
    EXPECT_TRUE((*writer)->close().has_value());
    // Repeated calls within one test share path_, so the bytes are taken out before the next call
    // writes there again.
    return test_support::read_file_bytes(path_);
  }
};

// Takes the row count each row group declares, in footer order, so an expected list checks both
// the sizes and their sequence.
std::vector<std::int64_t> row_group_sizes(const ThriftValue& footer) {
  std::vector<std::int64_t> sizes;
  for (const ThriftValue& group : footer.at(fid::kRowGroups).list) {
    sizes.push_back(group.at(fid::kGroupRows).integer);
  }
  return sizes;
}

// The result refers into `footer`, so the footer has to be a named value that outlives it.
const ThriftValue& chunk_meta(const ThriftValue& footer, std::size_t group, std::size_t column) {
  return footer.at(fid::kRowGroups)
      .list[group]
      .at(fid::kGroupColumns)
      .list[column]
      .at(fid::kChunkMeta);
}

// `length` is an output: the number of bytes the struct took up in the file. Callers compare it
// with a declared length, or add it to an offset to find what follows a page header.
ThriftValue decode_at(const std::string& file, std::int64_t offset, std::size_t& length) {
  return test_support::decode_struct(std::string_view(file).substr(static_cast<std::size_t>(offset)), length);
}

TEST_F(FileWriterTest, CutsBatchesIntoRowGroups) {
  struct Case {
    const char* name;
    std::vector<std::size_t> batches;
    std::vector<std::int64_t> groups;
  };
  // All cases use a limit of 3 rows per row group. For batches of 2 and 2, the second gives one
  // row to fill the first group and its other row starts the next, hence 3 and 1. The empty batch
  // between two others must not close the open group early.
  const Case cases[] = {
      {"batches of 3, 3, 1", {3, 3, 1}, {3, 3, 1}},
      {"batches of 2, 2: the second is split", {2, 2}, {3, 1}},
      {"an empty batch adds nothing", {2, 0, 2}, {3, 1}},
      {"one batch over several groups", {7}, {3, 3, 1}},
      {"no batches", {}, {}},
  };
  const SchemaPtr schema = make_utf8_schema({"v"});
  for (const Case& c : cases) {
    std::vector<RecordBatch> batches;
    // Runs on across the batches of a case, so each value is the row's number in the whole file
    // and a lost or swapped row would show in the group minimums.
    std::size_t next = 0;
    for (std::size_t rows : c.batches) {
      batches.push_back(
          column_batch(schema, rows, [&](std::size_t) { return std::to_string(next++); }));
    }
    const ThriftValue footer = test_support::read_footer(write(schema, batches, 3));
    EXPECT_EQ(row_group_sizes(footer), c.groups) << c.name;
    std::int64_t total = 0;
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
      // The greatest value in any case is 6, so all texts have one digit and byte order agrees
      // with numeric order. For batches 2, 2 the groups hold 0 to 2 and then 3, with minimums "0"
      // and "3".
      EXPECT_EQ(chunk_meta(footer, g, 0).at(fid::kMetaNumValues).integer, c.groups[g]) << c.name;
      // Rows stay in order: group g starts with value 3 * g.
      EXPECT_EQ(chunk_meta(footer, g, 0).at(fid::kMetaStatistics).at(fid::kStatsMin).binary,
                std::to_string(3 * g))
          << c.name;
      total += c.groups[g];
    }
    // With no batches the sum stays 0, so the footer must state zero rows instead of omitting the
    // count.
    EXPECT_EQ(footer.at(fid::kNumRows).integer, total) << c.name;
  }
}

TEST_F(FileWriterTest, FooterDescribesSchemaAndWriter) {
  // One name has letters outside ASCII and the other a space; both must come back byte for byte.
  const SchemaPtr schema = make_utf8_schema({"Größe", "with space"});
  const ThriftValue footer = test_support::read_footer(
      write(schema, {make_batch(schema, {{"a", "b"}, {std::nullopt, "c"}})}, 10));
  EXPECT_EQ(footer.at(fid::kVersion).integer, 1);
  EXPECT_EQ(footer.at(fid::kCreatedBy).binary, "gridpack version 0.1.0");
  const auto& elements = footer.at(fid::kSchema).list;
  // The schema tree is stored as a flat list with the root first, so two columns make three
  // elements and column i is at i + 1. ASSERT ends the test here if that fails, since the indexing
  // below would run past the list.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].at(4).binary, "schema");
  EXPECT_EQ(elements[0].at(5).integer, 2);  // num_children
  EXPECT_FALSE(elements[0].has(1));         // A group has no physical type.
  const char* names[] = {"Größe", "with space"};
  for (int i = 0; i < 2; ++i) {
    // The bare numbers are field ids of a schema element, with 4 being the name, 1 the physical
    // type and 3 the repetition.
    const ThriftValue& e = elements[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(e.at(4).binary, names[i]);
    EXPECT_EQ(e.at(1).integer, 6);  // BYTE_ARRAY
    EXPECT_EQ(e.at(3).integer, 1);  // OPTIONAL
    EXPECT_EQ(e.at(6).integer, 0);  // UTF8
    EXPECT_TRUE(e.at(10).has(1));   // LogicalType STRING
    EXPECT_FALSE(e.has(9));         // No field id.
  }
  const auto& kv = footer.at(fid::kKeyValue).list;
  ASSERT_EQ(kv.size(), 1u);
  EXPECT_EQ(kv[0].at(1).binary, "ARROW:schema");
  // There must be one order per column. Each is a union, and a set field 1 selects the order
  // defined by the column's type, which tells readers how to compare min and max.
  ASSERT_EQ(footer.at(fid::kColumnOrders).list.size(), 2u);
  for (const ThriftValue& order : footer.at(fid::kColumnOrders).list) EXPECT_TRUE(order.has(1));
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(chunk_meta(footer, 0, c).at(fid::kMetaCodec).integer, kZstd);
  }
  const ThriftValue& first = chunk_meta(footer, 0, 0).at(fid::kMetaStatistics);
  EXPECT_EQ(first.at(fid::kStatsNullCount).integer, 0);
  EXPECT_EQ(first.at(fid::kStatsMin).binary, "a");
  EXPECT_EQ(first.at(fid::kStatsMax).binary, "b");
  EXPECT_TRUE(first.at(fid::kStatsMinExact).boolean);
  // The null adds to the null count but takes no part in the bounds, so the single text "c" is
  // both minimum and maximum.
  const ThriftValue& second = chunk_meta(footer, 0, 1).at(fid::kMetaStatistics);
  EXPECT_EQ(second.at(fid::kStatsNullCount).integer, 1);
  EXPECT_EQ(second.at(fid::kStatsMin).binary, "c");
  EXPECT_EQ(second.at(fid::kStatsMax).binary, "c");
}

TEST_F(FileWriterTest, EmptyFileHasSchemaAndNoRowGroups) {
  const SchemaPtr schema = make_utf8_schema({"a", "b"});
  // The limit of 5000 has no effect here, as no batch is ever passed. close alone must still
  // produce a complete file.
  const std::string file = write(schema, {}, 5000);
  EXPECT_EQ(file.substr(0, 4), "PAR1");
  const ThriftValue footer = test_support::read_footer(file);
  EXPECT_EQ(footer.at(fid::kNumRows).integer, 0);
  EXPECT_TRUE(footer.at(fid::kRowGroups).list.empty());
  // The root and two columns are listed although no data was written.
  EXPECT_EQ(footer.at(fid::kSchema).list.size(), 3u);
  EXPECT_EQ(footer.at(fid::kKeyValue).list.size(), 1u);
}

// Checks every page of every chunk through the page index and returns, per
// chunk, the (encoding, rows) of its data pages.
struct PageSummary {
  int encoding;
  // Taken from the page's value count, which includes nulls. In these flat columns that equals the
  // number of rows.
  std::int64_t rows;
};
// Chunks come out by row group and then by column, so with two columns, chunk 1 of group 3 is at
// index 7. Failures are recorded with EXPECT and the walk goes on.
std::vector<std::vector<PageSummary>> check_pages(const std::string& file,
                                                  const ThriftValue& footer) {
  std::vector<std::vector<PageSummary>> out;
  for (const ThriftValue& group : footer.at(fid::kRowGroups).list) {
    for (const ThriftValue& chunk : group.at(fid::kGroupColumns).list) {
      // Shared by every decode below and overwritten each time, so it must be compared or used
      // before the next decode_at call.
      std::size_t length = 0;
      const ThriftValue offsets =
          decode_at(file, chunk.at(fid::kOffsetIndexOffset).integer, length);
      EXPECT_EQ(static_cast<std::int64_t>(length), chunk.at(fid::kOffsetIndexLength).integer);
      const ThriftValue index = decode_at(file, chunk.at(fid::kColumnIndexOffset).integer, length);
      EXPECT_EQ(static_cast<std::int64_t>(length), chunk.at(fid::kColumnIndexLength).integer);
      const auto& locations = offsets.at(fid::kLocations).list;
      // Both indexes are parallel lists with one entry per data page. A differing count would make
      // a reader pair bounds with the wrong page.
      EXPECT_EQ(index.at(fid::kNullPages).list.size(), locations.size());
      EXPECT_EQ(index.at(fid::kNullCounts).list.size(), locations.size());

      const ThriftValue& meta = chunk.at(fid::kChunkMeta);
      // The offset index lists data pages only. The dictionary page has an offset of its own in
      // the chunk metadata and is checked separately.
      EXPECT_EQ(locations.front().at(fid::kLocationOffset).integer,
                meta.at(fid::kMetaDataPageOffset).integer);
      // Callers pass all-null columns too, so a chunk without any value is also expected to have a
      // dictionary page.
      const ThriftValue dictionary =
          decode_at(file, meta.at(fid::kMetaDictionaryOffset).integer, length);
      EXPECT_EQ(dictionary.at(fid::kPageType).integer, kDictionaryPage);
      EXPECT_EQ(dictionary.at(fid::kPageDictionaryHeader).at(2).integer, kPlainDictionary);

      std::vector<PageSummary> pages;
      // First-row numbers are relative to the row group, so counting restarts at 0 for each chunk.
      // Pages of 20000, 20000 and 10000 rows must start at 0, 20000 and 40000.
      std::int64_t next_row = 0;
      for (const ThriftValue& location : locations) {
        const std::int64_t offset = location.at(fid::kLocationOffset).integer;
        const ThriftValue header = decode_at(file, offset, length);
        EXPECT_EQ(header.at(fid::kPageType).integer, kDataPage);
        // A location's size covers the page header as well as the compressed body, so the decoded
        // header length is added to the body size from the header.
        EXPECT_EQ(static_cast<std::int64_t>(length) + header.at(fid::kPageCompressedSize).integer,
                  location.at(fid::kLocationSize).integer);
        // The body starts right after the header, and its first four bytes must be the ZSTD frame
        // magic. This checks that the body really is compressed, not just that the codec field
        // says so.
        EXPECT_EQ(file.substr(static_cast<std::size_t>(offset) + length, 4), "\x28\xB5\x2F\xFD")
            << "page body is not a ZSTD frame";
        const ThriftValue& data = header.at(fid::kPageDataHeader);
        EXPECT_FALSE(data.has(fid::kDataStatistics)) << "statistics in a page header";
        EXPECT_EQ(location.at(fid::kLocationFirstRow).integer, next_row);
        next_row += data.at(fid::kDataNumValues).integer;
        pages.push_back({static_cast<int>(data.at(fid::kDataEncoding).integer),
                         data.at(fid::kDataNumValues).integer});
      }
      // After the last page the running total must cover the chunk, so no row is missing from the
      // index or counted twice.
      EXPECT_EQ(next_row, meta.at(fid::kMetaNumValues).integer);
      out.push_back(std::move(pages));
    }
  }
  return out;
}

TEST_F(FileWriterTest, DataPagesHoldAtMost20000Rows) {
  const SchemaPtr schema = make_utf8_schema({"v"});
  std::vector<RecordBatch> batches;
  // Ten batches of 5000 rows exactly fill one row group of 50000. Pages therefore have to run
  // across batch boundaries, with the last one taking the 10000 rows left over.
  for (int b = 0; b < 10; ++b) {
    batches.push_back(
        column_batch(schema, 5000, [](std::size_t r) { return std::to_string(r % 100); }));
  }
  const std::string file = write(schema, batches, 50000);
  const auto pages = check_pages(file, test_support::read_footer(file));
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::int64_t> rows;
  for (const PageSummary& p : pages[0]) rows.push_back(p.rows);
  EXPECT_EQ(rows, (std::vector<std::int64_t>{20000, 20000, 10000}));

  // The later pages only reuse entries of the first: their bounds still count.
  const ThriftValue footer = test_support::read_footer(file);
  const auto& chunk = footer.at(fid::kRowGroups).list[0].at(fid::kGroupColumns).list[0];
  std::size_t length = 0;
  const ThriftValue index = decode_at(file, chunk.at(fid::kColumnIndexOffset).integer, length);
  for (std::size_t p = 0; p < 3; ++p) {
    // Every page sees all the texts from "0" to "99". By bytes "0" is least, and "99" is greatest
    // because it extends its prefix "9".
    EXPECT_EQ(index.at(fid::kMinValues).list[p].binary, "0") << "page " << p;
    EXPECT_EQ(index.at(fid::kMaxValues).list[p].binary, "99") << "page " << p;
  }
}

TEST_F(FileWriterTest, ManyRowGroupsKeepEveryPageIndexLocation) {
  // One row per row group: the row groups' footer entries and their column
  // indexes pass the 1 MiB at which they are held packed, over several
  // blocks, before the footer splices the index locations in.
  constexpr std::size_t kRows = 12000;
  const SchemaPtr schema = make_utf8_schema({"text", "sparse"});
  std::vector<Cell> texts;
  std::vector<Cell> sparse;
  for (std::size_t r = 0; r < kRows; ++r) {
    // Lengths change from row to row, with 0 to 119 letters before the number, so index entries
    // differ in size and an offset computed from a fixed size would go wrong.
    texts.push_back(std::string(r % 120, static_cast<char>('a' + r % 26)) + std::to_string(r));
    // With one row per group, every third chunk of this column is entirely null, which mixes null
    // pages into the long run of indexes.
    sparse.push_back(r % 3 == 0 ? Cell() : Cell(std::to_string(r % 10)));
  }
  const std::string file = write(schema, {make_batch(schema, {texts, sparse})}, 1);
  const ThriftValue footer = test_support::read_footer(file);
  EXPECT_EQ(footer.at(fid::kNumRows).integer, static_cast<std::int64_t>(kRows));
  const auto& groups = footer.at(fid::kRowGroups).list;
  ASSERT_EQ(groups.size(), kRows);
  constexpr std::int16_t kGroupOrdinal = 7;
  for (std::size_t g = 0; g < kRows; ++g) {
    // The ordinals must count up without gaps across all 12000 groups, which would reveal a group
    // lost or repeated where the packed blocks meet.
    EXPECT_EQ(groups[g].at(kGroupOrdinal).integer, static_cast<std::int64_t>(g));
  }
  // Every chunk's page index is where its entry says, exactly as long, and
  // describes its own pages.
  const auto pages = check_pages(file, footer);
  ASSERT_EQ(pages.size(), 2 * kRows);
  // The indexes lie one after the other, in row group and column order.
  std::int64_t column_index_end = 0;
  std::int64_t offset_index_end = 0;
  for (const ThriftValue& group : groups) {
    for (const ThriftValue& chunk : group.at(fid::kGroupColumns).list) {
      if (column_index_end != 0) {
        // Column indexes form one unbroken run and offset indexes another, so each kind is
        // compared with the end of its own predecessor.
        EXPECT_EQ(chunk.at(fid::kColumnIndexOffset).integer, column_index_end);
        EXPECT_EQ(chunk.at(fid::kOffsetIndexOffset).integer, offset_index_end);
      }
      column_index_end = chunk.at(fid::kColumnIndexOffset).integer + chunk.at(fid::kColumnIndexLength).integer;
      offset_index_end = chunk.at(fid::kOffsetIndexOffset).integer + chunk.at(fid::kOffsetIndexLength).integer;
    }
  }
  // Holds the offset at which the footer begins, not its length. The last 8 bytes are a
  // little-endian 32-bit footer length and the closing magic, so the start is the file size minus
  // 8 minus that length. Length bytes 10 02 00 00 in hex mean 0x10 + 0x200 = 528. The casts to
  // unsigned char keep bytes above 0x7f from being sign-extended.
  const auto footer_length = static_cast<std::int64_t>(file.size()) - 8 -
                             static_cast<std::int64_t>(static_cast<unsigned char>(file[file.size() - 8]) |
                                                       static_cast<unsigned char>(file[file.size() - 7]) << 8 |
                                                       static_cast<unsigned char>(file[file.size() - 6]) << 16 |
                                                       static_cast<unsigned char>(file[file.size() - 5]) << 24);
  EXPECT_EQ(offset_index_end, footer_length) << "the footer does not follow the page index";
}

TEST_F(FileWriterTest, FallsBackToPlainOnceTheDictionaryReaches1MiB) {
  // 100-byte distinct values (104 bytes in the dictionary) pass 1 MiB at the
  // 10083rd value. The limit is checked after each run of at most 1024
  // values, and runs restart with each 5000-row batch, so the run that
  // crosses it ends at row 11024.
  const SchemaPtr schema = make_utf8_schema({"unique", "repeated"});
  std::vector<RecordBatch> batches;
  // Six batches of 5000 rows go into a single row group of 30000, so the dictionary keeps growing
  // from one batch to the next.
  for (std::size_t start = 0; start < 30000; start += 5000) {
    std::vector<Cell> unique;
    std::vector<Cell> repeated;
    for (std::size_t r = start; r < start + 5000; ++r) {
      std::string v = std::to_string(r);
      // The digits are followed by dots up to 100 bytes, so different numbers always give
      // different texts of equal length.
      unique.push_back(v + std::string(100 - v.size(), '.'));
      // Has only four distinct texts, x0 to x3, besides the nulls. It shows that one column's
      // fallback leaves its neighbour's encoding alone.
      repeated.push_back(r % 3 == 0 ? Cell() : Cell("x" + std::to_string(r % 4)));
    }
    batches.push_back(make_batch(schema, {unique, repeated}));
  }
  const std::string file = write(schema, batches, 30000);
  const ThriftValue footer = test_support::read_footer(file);
  const auto pages = check_pages(file, footer);
  ASSERT_EQ(pages.size(), 2u);

  std::vector<int> encodings;
  std::int64_t dictionary_rows = 0;
  for (const PageSummary& p : pages[0]) {
    encodings.push_back(p.encoding);
    if (p.encoding == kPlainDictionary) dictionary_rows += p.rows;
  }
  // 10000 rows from the first two batches plus one run of 1024 from the third. The run that
  // crosses the limit is still dictionary encoded.
  EXPECT_EQ(dictionary_rows, 11024);
  ASSERT_GE(encodings.size(), 2u);
  EXPECT_EQ(encodings.front(), kPlainDictionary);
  // Sorting by greater accepts only a non-increasing sequence. Dictionary is 2 and PLAIN is 0, so
  // 2, 2, 0 passes and 2, 0, 2 fails.
  EXPECT_TRUE(std::is_sorted(encodings.begin(), encodings.end(), std::greater<>()))
      << "a dictionary page after a PLAIN one";
  EXPECT_EQ(encodings.back(), kPlain);
  std::vector<std::int64_t> listed;
  for (const ThriftValue& e : chunk_meta(footer, 0, 0).at(fid::kMetaEncodings).list) {
    listed.push_back(e.integer);
  }
  // The metadata has to name both encodings for a reader to know what the chunk contains. Their
  // order is left open, hence the searches.
  EXPECT_NE(std::find(listed.begin(), listed.end(), kPlain), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), kPlainDictionary), listed.end());

  // The small-dictionary column stays dictionary encoded throughout.
  for (const PageSummary& p : pages[1]) EXPECT_EQ(p.encoding, kPlainDictionary);
  listed.clear();
  for (const ThriftValue& e : chunk_meta(footer, 0, 1).at(fid::kMetaEncodings).list) {
    listed.push_back(e.integer);
  }
  // PLAIN must be absent: listing it would suggest a fallback that did not take place in this
  // column.
  EXPECT_EQ(std::find(listed.begin(), listed.end(), kPlain), listed.end());
}

// Page bounds are dictionary entries compared byte by byte as unsigned
// values: texts that differ only in bytes past 0x7f, texts that are
// prefixes of others, the empty text, and texts that share 8, 32 or more
// leading bytes. Pages hold 20000 rows; each later page reuses entries of
// the earlier ones besides adding its own.
TEST_F(FileWriterTest, PageBoundsAreTheLeastAndGreatestTextsByUnsignedBytes) {
  // Compared as signed chars, 0x80 and 0xff would sort below 'a'. The zero byte shows that a text
  // ends at its length and not at a terminator; it is added separately from the four counted
  // bytes.
  const std::string bytes = std::string("a\x7f\x80\xff", 4) + std::string(1, '\0');
  // The empty text is one of the cases and also the first base to cut from. Without it the modulo
  // by pool.size() below would divide by zero.
  std::vector<std::string> pool{""};
  // A fixed seed makes the data the same on every run, so a failure can be repeated.
  std::uint64_t state = 12345;
  const auto next = [&] {
    // A linear congruential step, with the product wrapping modulo 2^64. The upper 31 bits are
    // returned because the low bits of such a generator repeat after short periods.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>(state >> 33);
  };
  for (int k = 0; k < 3200; ++k) {
    // A prefix of an earlier text, cut anywhere, then a few bytes of its own.
    const std::string& base = pool[next() % pool.size()];
    // substr copies the prefix before push_back below may reallocate the pool and invalidate
    // `base`. The + 1 lets the whole base be kept.
    std::string text = base.substr(0, next() % (base.size() + 1));
    // Adds up to 5 bytes but stops at 60, so texts stay below the 64 bytes at which bounds are cut
    // and can be compared exactly.
    for (std::size_t n = next() % 6; n > 0 && text.size() < 60; --n) text.push_back(bytes[next() % bytes.size()]);
    pool.push_back(std::move(text));
  }
  const std::size_t rows = 45000;
  // Column "deep" holds the same texts behind 34 equal bytes, cut to 30 so
  // that no bound is cut short.
  std::vector<std::vector<std::string>> columns(2);
  for (std::size_t r = 0; r < rows; ++r) {
    // Each page draws from a part of the pool that overlaps the earlier pages'.
    const std::size_t from = (r / 20000) * 800;
    const std::string& text = pool[from + next() % 1500];
    columns[0].push_back(text);
    // 34 + 30 is 64 bytes, the longest text whose bound is kept whole.
    columns[1].push_back(std::string(34, 'q') + text.substr(0, 30));
  }
  const SchemaPtr schema = make_utf8_schema({"v", "deep"});
  std::vector<std::vector<Cell>> cells(2);
  for (std::size_t c = 0; c < 2; ++c) cells[c].assign(columns[c].begin(), columns[c].end());
  const std::string file = write(schema, {make_batch(schema, cells)}, rows);
  const ThriftValue footer = test_support::read_footer(file);
  for (std::size_t c = 0; c < 2; ++c) {
    const std::vector<std::string>& column = columns[c];
    const auto& chunk = footer.at(fid::kRowGroups).list[0].at(fid::kGroupColumns).list[c];
    std::size_t length = 0;
    const ThriftValue index = decode_at(file, chunk.at(fid::kColumnIndexOffset).integer, length);
    // 45000 rows make pages of 20000, 20000 and 5000. The min call below ends the last range at
    // 45000 instead of 60000.
    ASSERT_EQ(index.at(fid::kMinValues).list.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
      const auto first = column.begin() + static_cast<std::ptrdiff_t>(p * 20000);
      const auto last = column.begin() + static_cast<std::ptrdiff_t>(std::min(rows, (p + 1) * 20000));
      // std::string compares its chars as unsigned bytes, so the standard algorithms give an
      // independent answer in the order the writer must use.
      EXPECT_EQ(index.at(fid::kMinValues).list[p].binary, *std::min_element(first, last))
          << "column " << c << ", page " << p;
      EXPECT_EQ(index.at(fid::kMaxValues).list[p].binary, *std::max_element(first, last))
          << "column " << c << ", page " << p;
    }
    const ThriftValue& stats = chunk_meta(footer, 0, c).at(fid::kMetaStatistics);
    // The chunk's bounds must span all three pages, so they are checked against the entire column.
    EXPECT_EQ(stats.at(fid::kStatsMin).binary, *std::min_element(column.begin(), column.end())) << "column " << c;
    EXPECT_EQ(stats.at(fid::kStatsMax).binary, *std::max_element(column.begin(), column.end())) << "column " << c;
  }
}

TEST_F(FileWriterTest, BoundsAreCutTo64BytesAndNullPagesHaveNone) {
  const SchemaPtr schema = make_utf8_schema({"long", "nulls"});
  const std::string file =
      write(schema,
            {make_batch(schema, {{std::string(100, 'm'), std::string(70, 'z'), std::nullopt},
                                 {std::nullopt, std::nullopt, std::nullopt}})},
            10);
  const ThriftValue footer = test_support::read_footer(file);
  check_pages(file, footer);

  const ThriftValue& stats = chunk_meta(footer, 0, 0).at(fid::kMetaStatistics);
  // A prefix never sorts above the full text, so cutting the minimum to 64 bytes leaves a valid
  // lower bound.
  EXPECT_EQ(stats.at(fid::kStatsMin).binary, std::string(64, 'm'));
  // Cut to 64 bytes, the maximum would sort below the real text of 70 z's. Its last byte is
  // therefore raised by one, from 'z' to '{', which keeps it an upper bound.
  EXPECT_EQ(stats.at(fid::kStatsMax).binary, std::string(63, 'z') + "{");
  // Neither bound is now a text that occurs in the column, so both must be marked as not exact.
  EXPECT_FALSE(stats.at(fid::kStatsMinExact).boolean);
  EXPECT_FALSE(stats.at(fid::kStatsMaxExact).boolean);
  EXPECT_EQ(stats.at(fid::kStatsNullCount).integer, 1);

  const auto& chunks = footer.at(fid::kRowGroups).list[0].at(fid::kGroupColumns).list;
  std::size_t length = 0;
  const ThriftValue index = decode_at(file, chunks[0].at(fid::kColumnIndexOffset).integer, length);
  // The page index has to apply the same cut and the same raised byte as the chunk statistics.
  EXPECT_EQ(index.at(fid::kMinValues).list[0].binary, std::string(64, 'm'));
  EXPECT_EQ(index.at(fid::kMaxValues).list[0].binary, std::string(63, 'z') + "{");
  EXPECT_FALSE(index.at(fid::kNullPages).list[0].boolean);

  const ThriftValue& null_stats = chunk_meta(footer, 0, 1).at(fid::kMetaStatistics);
  EXPECT_EQ(null_stats.at(fid::kStatsNullCount).integer, 3);
  // The chunk statistics leave the bounds out altogether, whereas the column index below still
  // needs an entry per page to keep its lists parallel.
  EXPECT_FALSE(null_stats.has(fid::kStatsMin));
  EXPECT_FALSE(null_stats.has(fid::kStatsMax));
  const ThriftValue nulls = decode_at(file, chunks[1].at(fid::kColumnIndexOffset).integer, length);
  EXPECT_TRUE(nulls.at(fid::kNullPages).list[0].boolean);
  // Only a filler to hold the page's place. The null page flag tells a reader to ignore it, since
  // an empty text could also be a real bound.
  EXPECT_EQ(nulls.at(fid::kMinValues).list[0].binary, "");
  EXPECT_EQ(nulls.at(fid::kMaxValues).list[0].binary, "");
  EXPECT_EQ(nulls.at(fid::kNullCounts).list[0].integer, 3);
}

// Row groups encoded apart, by several encoders that each keep their
// buffers from one row group to the next, and appended in order, give the
// file that write_batch gives, and the file that encoders used only once
// give: nothing of one row group or column leaks into the next.
struct EncodedRowGroupsRow {
  // Also becomes part of the output paths, so two rows with the same name would write to the same
  // files.
  const char* name;
  std::vector<std::string> columns;
  // Row limit of each row group. Because every batch but the last has exactly this many rows,
  // write_batch cuts at the batch ends and its groups match those encoded one per batch.
  std::uint64_t batch_size;
  // Cell (row, column) of the whole table, row counted over all batches.
  std::function<Cell(std::size_t row, std::size_t column)> cell;
  std::vector<std::size_t> batches;  // Rows per batch: all but the last full.
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of the struct's raw bytes.
void PrintTo(const EncodedRowGroupsRow& c, std::ostream* os) { *os << c.name; }

// Pads with dots, which are not digits, so different numbers give different texts that all add the
// same amount to a dictionary.
std::string hundred_bytes(std::size_t n) {
  std::string v = std::to_string(n);
  return v + std::string(100 - v.size(), '.');
}

const EncodedRowGroupsRow kEncodedRowGroupsRows[] = {
    {"dictionary pages, columns of different sizes", {"few", "many", "long"}, 100,
     [](std::size_t r, std::size_t c) -> Cell {
       if (c == 0) return "k" + std::to_string(r % 3);
       // 7919 shares no factor with 1000, so the 337 rows in this case all get different texts in
       // a scattered order.
       if (c == 1) return std::to_string(r * 7919 % 1000);
       // Texts of 200 to 249 bytes, well past the 64-byte cut, so shortened bounds are compared
       // between the files as well.
       return std::string(200 + r % 50, static_cast<char>('a' + r % 26));
     },
     {100, 100, 100, 37}},
    {"PLAIN fallback when the dictionary fills, then dictionary again", {"unique", "small"}, 12000,
     [](std::size_t r, std::size_t c) -> Cell {
       // Row groups 0 and 2 pass 1 MiB of distinct values; row group 1 does not.
       if (c == 1) return "s" + std::to_string(r % 5);
       // 12000 texts at 104 bytes each come to 1248000 bytes, above the limit of 1048576. In the
       // reuse run, encoder 0 takes groups 0 and 2 and so falls back twice, starting the second
       // time from a fresh dictionary.
       return r >= 12000 && r < 24000 ? Cell("same") : Cell(hundred_bytes(r));
     },
     {12000, 12000, 12000, 500}},
    {"all-null columns next to full ones", {"nulls", "values", "half"}, 50,
     [](std::size_t r, std::size_t c) -> Cell {
       // Column "half" is null for exactly the second row group, so state left from a group with
       // values would show in an all-null one, and the other way round.
       if (c == 0 || (c == 2 && r >= 50 && r < 100)) return std::nullopt;
       return std::to_string(r % 9);
     },
     {50, 50, 50}},
    {"empty strings and nulls", {"empty", "mixed"}, 64,
     [](std::size_t r, std::size_t c) -> Cell {
       if (c == 0) return std::string();
       if (r % 3 == 0) return std::nullopt;
       // Cycles through null, empty text and "x", so a mix-up of null and empty would change the
       // file.
       return r % 3 == 1 ? std::string() : std::string("x");
     },
     {64, 64, 10}},
    {"several pages per chunk", {"counter", "constant"}, 45000,
     [](std::size_t r, std::size_t c) -> Cell {
       // Full groups split into pages of 20000, 20000 and 5000 rows, followed by a group of just 3
       // rows that must not keep page data from the larger ones.
       return c == 0 ? std::to_string(r % 700) : std::string("c");
     },
     {45000, 45000, 3}},
    {"one row per row group", {"v"}, 1,
     [](std::size_t r, std::size_t) -> Cell {
       return r == 1 ? Cell() : Cell(std::to_string(r));
     },
     {1, 1, 1}},
};

class EncodedRowGroups : public ::testing::TestWithParam<EncodedRowGroupsRow> {
 protected:
  // `which` keeps apart the three files that one row of the table writes.
  std::string path(const char* which) const {
    return ::testing::TempDir() + "gridpack_encoded_row_groups_" +
           test_support::row_name(GetParam().name) + "_" + which + ".parquet";
  }
};

TEST_P(EncodedRowGroups, AppendedInOrderGiveTheFileThatWriteBatchGives) {
  const EncodedRowGroupsRow& c = GetParam();
  const SchemaPtr schema = make_utf8_schema(c.columns);
  const WriterSettings settings = build_writer_settings(c.batch_size);
  std::vector<RecordBatch> batches;
  // Table row at which the current batch starts. It lets `cell` see row numbers that continue over
  // the batches.
  std::size_t first = 0;
  for (const std::size_t rows : c.batches) {
    std::vector<std::vector<Cell>> columns(c.columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
      for (std::size_t r = first; r < first + rows; ++r) columns[k].push_back(c.cell(r, k));
    }
    batches.push_back(make_batch(schema, columns));
    first += rows;
  }

  // The reference file, made by write_batch alone. Both other files are compared with it.
  auto written = FileWriter::create(*OutputFile::create(path("written")), schema, settings);
  ASSERT_TRUE(written.has_value());
  for (const RecordBatch& batch : batches) ASSERT_TRUE((*written)->write_batch(batch).has_value());
  ASSERT_TRUE((*written)->close().has_value());
  const std::string expected = test_support::read_file_bytes(path("written"));

  // Two encoders take the batches in turn, encoding into two row groups in
  // turn, so each encoder and each row group object is used again.
  std::vector<RowGroupEncoder> encoders;
  for (int i = 0; i < 2; ++i) encoders.push_back(*RowGroupEncoder::create(schema, settings));
  std::vector<EncodedRowGroup> groups(2);
  auto reused = FileWriter::create(*OutputFile::create(path("reused")), schema, settings);
  ASSERT_TRUE(reused.has_value());
  for (std::size_t b = 0; b < batches.size(); ++b) {
    // Batches 0 to 3 pair encoder and group as 0-0, 1-0, 0-1 and 1-1, so a run of four batches
    // covers every combination. Each group is appended before it is encoded into again, since
    // reuse replaces its contents.
    EncodedRowGroup& group = groups[b / 2 % 2];
    ASSERT_TRUE(encoders[b % 2].encode(batches[b], group).has_value()) << "batch " << b;
    ASSERT_TRUE((*reused)->append_row_group(group).has_value()) << "batch " << b;
  }
  ASSERT_TRUE((*reused)->close().has_value());
  const std::string appended = test_support::read_file_bytes(path("reused"));
  // Comparing inside EXPECT_TRUE makes a mismatch print this message instead of the bytes of two
  // binary files.
  EXPECT_TRUE(appended == expected) << "appended row groups differ from write_batch's file";

  auto fresh_file = FileWriter::create(*OutputFile::create(path("fresh")), schema, settings);
  ASSERT_TRUE(fresh_file.has_value());
  for (const RecordBatch& batch : batches) {
    EncodedRowGroup group;
    // The encoder is a temporary that is destroyed at the end of this statement, before the
    // append, so `group` must hold its data without it.
    ASSERT_TRUE(RowGroupEncoder::create(schema, settings)->encode(batch, group).has_value());
    ASSERT_TRUE((*fresh_file)->append_row_group(group).has_value());
  }
  ASSERT_TRUE((*fresh_file)->close().has_value());
  EXPECT_TRUE(test_support::read_file_bytes(path("fresh")) == expected)
      << "row groups of used encoders differ from those of fresh ones";

  // The offsets moved to the file position point at the pages.
  const ThriftValue footer = test_support::read_footer(appended);
  check_pages(appended, footer);
  std::vector<std::int64_t> sizes(c.batches.begin(), c.batches.end());
  // One row group per batch is expected, including the short last one.
  EXPECT_EQ(row_group_sizes(footer), sizes);
}

INSTANTIATE_TEST_SUITE_P(Rows, EncodedRowGroups, ::testing::ValuesIn(kEncodedRowGroupsRows),
                         test_support::RowName<EncodedRowGroupsRow>());

TEST(FileWriter, AppendRefusesRowGroupsThatDoNotFit) {
  const std::string path = ::testing::TempDir() + "gridpack_file_writer_append_misuse.parquet";
  const SchemaPtr schema = make_utf8_schema({"a"});
  const RecordBatch three = make_batch(schema, {{"x", "y", "z"}});

  // An encoder refuses more rows than a row group of its settings holds.
  EncodedRowGroup group;
  auto small = RowGroupEncoder::create(schema, build_writer_settings(2));
  // Three rows against a limit of two. The same encoder is used again further down, so a refusal
  // must leave it working.
  EXPECT_FALSE(small->encode(three, group));
  EXPECT_FALSE(small->encode(make_batch(schema, {{}}), group)) << "an empty row group";
  // Two columns do not match the encoder's schema of one.
  EXPECT_FALSE(small->encode(make_batch(make_utf8_schema({"a", "b"}), {{"x"}, {"y"}}), group));

  auto writer = FileWriter::create(*OutputFile::create(path), schema, build_writer_settings(2));
  ASSERT_TRUE(writer.has_value());
  // A row group encoded under a larger limit does not fit this file.
  ASSERT_TRUE(RowGroupEncoder::create(schema, build_writer_settings(3))->encode(three, group));
  // The group was valid for its own encoder, so the writer has to check its 3 rows against its own
  // limit of 2.
  EXPECT_FALSE((*writer)->append_row_group(group));
  // Nor may a row group follow rows that still wait for theirs.
  ASSERT_TRUE(small->encode(make_batch(schema, {{"x", "y"}}), group));
  // One row in a group of two stays pending. Appending now would put the encoded group ahead of it
  // or cut its group short.
  ASSERT_TRUE((*writer)->write_batch(make_batch(schema, {{"w"}})).has_value());
  EXPECT_FALSE((*writer)->append_row_group(group));
  // Once that row group is full, it may.
  ASSERT_TRUE((*writer)->write_batch(make_batch(schema, {{"v"}})).has_value());
  // The group refused above is accepted unchanged, so a refusal must not use it up.
  EXPECT_TRUE((*writer)->append_row_group(group).has_value());
  ASSERT_TRUE((*writer)->close().has_value());
  const ThriftValue footer = test_support::read_footer(test_support::read_file_bytes(path));
  // The file holds w, v and then x, y. The refused groups have left no trace in the footer.
  EXPECT_EQ(row_group_sizes(footer), (std::vector<std::int64_t>{2, 2}));
}

TEST(FileWriter, RefusesBadUse) {
  const std::string path = ::testing::TempDir() + "gridpack_file_writer_misuse.parquet";
  const SchemaPtr schema = make_utf8_schema({"a"});
  // Settings with no row limit (which build_writer_settings never makes) are refused.
  WriterSettings no_row_limit = build_writer_settings(1);
  no_row_limit.max_row_group_rows = 0;
  EXPECT_FALSE(FileWriter::create(*OutputFile::create(path), schema, no_row_limit));

  auto writer = FileWriter::create(*OutputFile::create(path), schema, build_writer_settings(2));
  ASSERT_TRUE(writer.has_value());
  // A batch of another shape is refused before anything is written.
  const SchemaPtr two = make_utf8_schema({"a", "b"});
  EXPECT_FALSE((*writer)->write_batch(make_batch(two, {{"x"}, {"y"}})));
  // Unlike a failed output, a refused batch leaves the writer usable: the next fitting batch and
  // close both succeed.
  EXPECT_TRUE((*writer)->write_batch(make_batch(schema, {{"x"}})).has_value());
  EXPECT_TRUE((*writer)->close().has_value());

  // Once output fails the file is incomplete: the writer accepts nothing more.
  auto full =
      FileWriter::create(*OutputFile::create("/dev/full"), schema, build_writer_settings(1));
  ASSERT_TRUE(full.has_value());
  // With a limit of one row, this single row completes a row group, so its page has to go out
  // during write_batch.
  const RecordBatch wide = column_batch(schema, 1, [](std::size_t) {
    // Pseudo-random letters, so that the compressed page outgrows the 8 KiB buffer.
    std::string noise;
    std::uint32_t state = 1;
    for (int i = 0; i < 100000; ++i) {
      // The 32-bit state wraps on overflow, and the letter comes from its upper half. 26 equally
      // likely letters carry about 4.7 bits each, so 100000 of them cannot shrink far below 58000
      // bytes.
      state = state * 1103515245u + 12345u;
      noise += static_cast<char>('a' + (state >> 16) % 26);
    }
    return noise;
  });
  EXPECT_FALSE((*full)->write_batch(wide));
  // The small batch would fit in the buffer, so it must be refused because of the earlier failure
  // and not a new one.
  EXPECT_FALSE((*full)->write_batch(make_batch(schema, {{"x"}})));
  // close has to report the failure too, so a caller that checks only close still learns that the
  // file is incomplete.
  EXPECT_FALSE((*full)->close());

  auto closed = FileWriter::create(*OutputFile::create(path), schema, build_writer_settings(2));
  ASSERT_TRUE((*closed)->close().has_value());
  // After a successful close the footer is in place, so more rows or a second close must be
  // refused.
  EXPECT_FALSE((*closed)->write_batch(make_batch(schema, {{"x"}})));
  EXPECT_FALSE((*closed)->close());
}

}  // namespace
}  // namespace gridpack::parquet
