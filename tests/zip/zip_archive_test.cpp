/*
 * Builds zip archives in memory, or reads real workbooks from disk, and checks that ZipArchive
 * hands back exactly what went in or fails with the expected message. The common path is bytes,
 * then ZipArchive::open for the directory, then open_part or read_part for one part, with streams
 * pulled to their end by the drain helpers and some of them wrapped in a read-ahead ring as well.
 * Table rows hold functions that make their bytes, so registration stays cheap and a row builds
 * its archive when it runs. The damaged archives are sorted by the stage that must notice:
 * opening, opening a part, or reading it. AllocationWatch checks that sizes claimed by an archive
 * do not drive large allocations.
 */
#include "zip/zip_archive.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "support/requirements.hpp"
#include "support/zip_writer.hpp"
#include "zip/allocation_watch.hpp"
#include "zip/read_ahead_source.hpp"

namespace gridpack {
namespace {

using ::testing::HasSubstr;
using test_support::AllocationWatch;
using test_support::build_zip;
using test_support::deflate_raw;
using test_support::ZipLayout;
using test_support::ZipMember;
using test_support::ZipMethod;
using test_support::ZipOptions;

// Text that deflate compresses to a realistic ratio: rows of a sheet.
std::string sheet_like_text(std::size_t size) {
  // Rows are appended until the size is reached and the excess is cut off, so the text usually
  // ends in the middle of a row. The same size gives the same text. The cell value is the row
  // number times a large odd constant modulo 2^32, which keeps the digits varied: row 1 gives
  // 2654435761 and row 2 gives 1013904226.
  std::string out;
  // The last row may overshoot the size. A row is 36 fixed characters, its number twice and a
  // product of up to 10 digits, so 58 for a six-digit row number; 64 spare bytes take that without
  // a reallocation.
  out.reserve(size + 64);
  for (std::uint32_t row = 1; out.size() < size; ++row) {
    out += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
           std::to_string(row * 2654435761u) + "</v></c></row>";
  }
  out.resize(size);
  return out;
}

// Every byte of a stream, read `read_size` bytes at a time, or its error.
Result<std::string> drain(ByteSource& stream, std::size_t read_size) {
  // An error discards the bytes gathered so far; drain_all keeps them. The read size must not be
  // zero, because a stream answers an empty buffer with an error.
  std::string out;
  std::vector<char> buffer(read_size);
  for (;;) {
    GRIDPACK_ASSIGN_OR_RETURN(const std::size_t n, stream.read(buffer));
    // Zero bytes is how a stream reports its end; a short read is not an end, so the loop goes on
    // after one.
    if (n == 0) return out;
    out.append(buffer.data(), n);
  }
}

Result<std::string> stream_part(const ZipArchive& archive, std::string_view name,
                                std::size_t read_size) {
  // A failure to open the part and a failure while reading it come back through the same Result,
  // so a test that cares about the stage must call open_part itself.
  GRIDPACK_ASSIGN_OR_RETURN(auto stream, archive.open_part(name));
  return drain(*stream, read_size);
}

// The same part through a read-ahead ring of odd, small slots, so that
// slot edges fall everywhere; the helper thread inflates it.
Result<std::string> stream_part_read_ahead(const ZipArchive& archive, std::string_view name,
                                           std::size_t read_size) {
  GRIDPACK_ASSIGN_OR_RETURN(auto stream, archive.open_part(name));
  // The ring takes over the inner stream here. When this function returns, destroying the ring
  // stops and joins its helper thread, so nothing goes on reading the archive afterwards.
  GRIDPACK_ASSIGN_OR_RETURN(auto ahead, read_ahead(std::move(stream), {3, 4093}));
  return drain(*ahead, read_size);
}

// What a stream delivers before its end or error, and that end or error.
struct Drained {
  std::string bytes;
  // Left at its default, a success, when the stream came to its end; holds the stream's error
  // otherwise.
  Status outcome;
};

// Unlike drain, this keeps the bytes that came before an error, so two streams that both fail can
// be compared on what they delivered first.
Drained drain_all(ByteSource& stream, std::size_t read_size) {
  Drained out;
  std::vector<char> buffer(read_size);
  for (;;) {
    const Result<std::size_t> n = stream.read(buffer);
    if (!n) {
      out.outcome = gridpack::unexpected(n.error());
      return out;
    }
    if (*n == 0) return out;
    out.bytes.append(buffer.data(), *n);
  }
}

// Overwrites four bytes in place, lowest byte first as zip stores its numbers: 0x7fffffff becomes
// ff ff ff 7f. The string is not grown, so at + 3 must lie inside it.
void put32_at(std::string& bytes, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}
// The two-byte form of put32_at, with the same precondition: 0xfff0 is written as f0 ff.
void put16_at(std::string& bytes, std::uint64_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// ---------------------------------------------------------------------------
// Archives that must read back exactly.

// Members are made by a function so that test registration stays cheap:
// each case builds its content only when it runs.
using Members = std::function<std::vector<ZipMember>()>;

// One archive that must read back exactly. The constructor supplies defaults, so a row names
// options or a read size where it differs; a row that sets just the read size passes {} for the
// options.
struct GoodCase {
  GoodCase(std::string label, Members members, ZipOptions options = {},
           std::size_t read_size = 64 * 1024)
      : label(std::move(label)), members(std::move(members)), options(std::move(options)),
        read_size(read_size) {}

  std::string label;
  Members members;
  ZipOptions options;
  // Bytes asked for in one read on the streaming passes. It must be above zero, as an empty buffer
  // is an error; read_part does not use it.
  std::size_t read_size;
};

// GoogleTest finds this overload by argument type and prints the label for a parameter, where it
// would otherwise dump the object's raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.label; }

// A given entry_count is the number the archive claims to hold, whatever it does hold; without one
// the claim is left to build_zip. Zip64EntryCountHuge uses this to claim 2^62 entries for a single
// member.
ZipOptions zip64_options(std::optional<std::uint64_t> entry_count = std::nullopt) {
  ZipOptions options;
  options.zip64 = true;
  options.entry_count = entry_count;
  return options;
}

// Claims a count without asking for Zip64 records, so the figure has to fit the 16 bits of the
// ordinary end record. Rows use it to claim both fewer and more entries than there are.
ZipOptions count_options(std::uint64_t entry_count) {
  ZipOptions options;
  options.entry_count = entry_count;
  return options;
}

ZipMember member(std::string name, std::string content, ZipMethod method = ZipMethod::deflate,
                 bool data_descriptor = false) {
  ZipMember m(std::move(name), std::move(content), method);
  m.data_descriptor = data_descriptor;
  return m;
}

// The rows capture by value because they outlive this function: the text makers are locals, and a
// row's function is called much later, when its test runs.
std::vector<GoodCase> good_cases() {
  const auto xml = [] { return sheet_like_text(20000); };
  const auto big = [] { return sheet_like_text(3 << 20); };
  const auto medium = [] { return sheet_like_text(200000); };
  ZipOptions comment_options;
  // The comment length is a 16-bit field. With this comment the 22-byte end record starts 22 +
  // 65535 = 65557 bytes before the end of the file, the furthest back that a search for it has to
  // reach.
  comment_options.comment = std::string(65535, 'c');  // The longest comment there can be.
  using M = std::vector<ZipMember>;
  // A number at the end of a row is its read size. The rows reading 1 and 7 bytes at a time use
  // the 200000-byte text instead of the 3 MiB one, since they make a call for every few bytes.
  return {
      {"Stored", [=] { return M{member("a.xml", xml(), ZipMethod::stored), member("b.bin", "\x01\x02", ZipMethod::stored)}; }},
      {"Deflate", [=] { return M{member("xl/workbook.xml", xml()), member("xl/styles.xml", xml().substr(0, 999))}; }},
      {"Zip64", [=] { return M{member("a.xml", xml()), member("b.xml", xml(), ZipMethod::stored)}; }, zip64_options()},
      {"DataDescriptor",
       [=] { return M{member("a.xml", xml(), ZipMethod::deflate, true), member("b.xml", xml(), ZipMethod::stored, true)}; }},
      {"DataDescriptorZip64", [=] { return M{member("a.xml", xml(), ZipMethod::deflate, true)}; }, zip64_options()},
      {"EmptyParts", [] { return M{member("stored", "", ZipMethod::stored), member("deflated", "")}; }},
      {"ArchiveComment", [=] { return M{member("a.xml", xml())}; }, comment_options},
      {"LargePartLargeReads", [=] { return M{member("sheet.xml", big())}; }, {}, 256 * 1024},
      {"LargePartOddReads", [=] { return M{member("sheet.xml", big())}; }, {}, 4093},
      {"OneByteReadsDeflate", [=] { return M{member("sheet.xml", medium())}; }, {}, 1},
      {"SevenByteReadsStored", [=] { return M{member("sheet.xml", medium(), ZipMethod::stored)}; }, {}, 7},
      // A directory of more entries than a 16-bit count can hold.
      {"ManyEntriesZip64",
       [] {
         M many;
         // The names are the numbers 0 to 69999, all different, so looking one up must lead to the
         // entry at that same index. Empty contents keep the archive small, though its directory
         // is long.
         for (int i = 0; i < 70000; ++i) many.push_back(member(std::to_string(i), "", ZipMethod::stored));
         return many;
       },
       zip64_options()},
  };
}

class GoodArchiveTest : public ::testing::TestWithParam<GoodCase> {};

// Reads the same part by up to four routes: a plain stream, read_part, a small read-ahead ring
// and, for parts large enough, open_part_read_ahead. All must give the member's content, and the
// directory entry must agree with what build_zip laid down.
TEST_P(GoodArchiveTest, EveryPartReadsBackExactly) {
  const GoodCase& c = GetParam();
  const std::vector<ZipMember> members = c.members();
  ZipLayout layout;
  const std::string bytes = build_zip(members, c.options, &layout);
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive) << archive.error().chain();
  ASSERT_EQ(archive->entries().size(), members.size());

  // Sampled for the many-entry case; all of them otherwise.
  const std::size_t step = members.size() > 100 ? 997 : 1;
  // With 70000 members the indices run 0, 997 and so on to 69790, which is 71 parts. The last five
  // lie beyond 65535, the range that a 16-bit count could not reach.
  for (std::size_t i = 0; i < members.size(); i += step) {
    const ZipMember& m = members[i];
    SCOPED_TRACE(m.name);
    const ZipEntry* entry = archive->find(m.name);
    ASSERT_NE(entry, nullptr);
    // Compares addresses, not values: find must point into entries(), and entries must keep the
    // order in which the members were written. This holds because no row here repeats a name.
    EXPECT_EQ(entry, &archive->entries()[i]);
    EXPECT_EQ(entry->name, m.name);
    EXPECT_EQ(entry->uncompressed_size, m.content.size());
    EXPECT_EQ(entry->local_header_offset, layout.local_header_offsets[i]);
    EXPECT_EQ(entry->crc32, test_support::zip_crc32(m.content));
    // 8 and 0 are the method numbers the zip format gives deflate and stored.
    EXPECT_EQ(entry->method, m.method == ZipMethod::deflate ? 8 : 0);

    auto streamed = stream_part(*archive, m.name, c.read_size);
    ASSERT_TRUE(streamed) << streamed.error().chain();
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(*streamed == m.content) << "streamed content differs";

    // The limit is exactly the part's size, so this also pins that the limit is inclusive; for the
    // empty parts it is 0.
    auto whole = archive->read_part(m.name, m.content.size());
    ASSERT_TRUE(whole) << whole.error().chain();
    EXPECT_TRUE(*whole == m.content) << "read_part content differs";

    auto ahead = stream_part_read_ahead(*archive, m.name, c.read_size);
    ASSERT_TRUE(ahead) << ahead.error().chain();
    EXPECT_TRUE(*ahead == m.content) << "read-ahead content differs";
    // open_part_read_ahead is exercised from this size upwards; for smaller parts the small ring
    // above is what covers reading ahead.
    if (m.content.size() >= ZipArchive::kReadAheadMinSize) {
      auto opened = archive->open_part_read_ahead(m.name);
      ASSERT_TRUE(opened) << opened.error().chain();
      auto streamed_ahead = drain(**opened, c.read_size);
      ASSERT_TRUE(streamed_ahead) << streamed_ahead.error().chain();
      EXPECT_TRUE(*streamed_ahead == m.content) << "open_part_read_ahead content differs";
    }
  }
}

// good_cases() runs when the tests are registered. The label becomes part of the test's name, so
// it must be unique in the table and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Archives, GoodArchiveTest, ::testing::ValuesIn(good_cases()),
                         [](const auto& info) { return info.param.label; });

// How far a part's stream says it has come through the compressed bytes:
// nothing before the first read, forward only and within the part while it
// is read, in steps finer than the whole part, and all of it at the end;
// read ahead, the figure follows what the reader was handed, not what the
// helper thread inflated ahead of it. For a stored part the figure is the
// bytes delivered, exactly.
struct ProgressCase {
  // One way of storing the part combined with one way of reading it; the label also names the
  // test.
  const char* label;
  ZipMethod method;
  bool read_ahead;
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.label; }

class PartProgressTest : public ::testing::TestWithParam<ProgressCase> {};

// Checks the figure before the first read, after each read and at the end, so that a progress
// display based on it would start at nothing, not run backwards and finish complete.
TEST_P(PartProgressTest, MovesForwardThroughTheCompressedBytes) {
  const ProgressCase& c = GetParam();
  // Several of the stream's 256 KiB input pieces once compressed.
  const std::string content = sheet_like_text(6u << 20);
  const std::string bytes = build_zip({ZipMember("xl/worksheets/sheet1.xml", content, c.method)});
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive) << archive.error().chain();
  const std::uint64_t compressed = archive->entries()[0].compressed_size;
  // Guards the last check of this test: more than 1 MiB compressed is more than four pieces of 256
  // KiB, so at least four different figures can be expected on the way.
  ASSERT_GT(compressed, 1u << 20);

  auto opened = archive->open_part("xl/worksheets/sheet1.xml");
  ASSERT_TRUE(opened) << opened.error().chain();
  // Held by its base type so that the same loop below runs over the plain stream and over the ring
  // that replaces it.
  std::unique_ptr<ByteSource> stream = std::move(*opened);
  if (c.read_ahead) {
    auto ahead = read_ahead(std::move(stream));
    ASSERT_TRUE(ahead) << ahead.error().chain();
    stream = std::move(*ahead);
  }
  // The helper may be well ahead by now; the figure must not show it.
  EXPECT_EQ(stream->part_progress(), (PartProgress{0, compressed}));

  std::vector<char> buffer(64 * 1024);
  std::uint64_t delivered = 0;
  std::uint64_t previous = 0;
  std::size_t distinct_figures = 0;
  for (;;) {
    auto n = stream->read(buffer);
    ASSERT_TRUE(n) << n.error().chain();
    // Asked after the read and before the test for the end, so the figure that goes with the
    // final, empty read is checked too.
    const PartProgress now = stream->part_progress();
    EXPECT_EQ(now.size, compressed);
    EXPECT_GE(now.consumed, previous) << "after " << delivered << " bytes";
    EXPECT_LE(now.consumed, compressed);
    if (*n == 0) break;
    delivered += *n;
    // A stored part has one compressed byte for each byte delivered, so without a ring the two
    // counts must agree after every read.
    if (c.method == ZipMethod::stored && !c.read_ahead) {
      EXPECT_EQ(now.consumed, delivered);
    } else if (c.method == ZipMethod::stored) {
      // Up to the end of the ring slot being copied out, no further.
      EXPECT_GE(now.consumed, delivered);
      // The ring's figure belongs to a whole slot, which may be only partly copied out. With one
      // byte taken from a full slot it can already stand at the slot's end, hence the allowance of
      // one slot and no more.
      EXPECT_LE(now.consumed, delivered + ReadAheadRing{}.slot_size);
    }
    // As the figure does not go back, counting its changes counts its distinct values; the
    // starting value of 0 is not among them.
    if (now.consumed != previous) ++distinct_figures;
    previous = now.consumed;
  }
  EXPECT_EQ(delivered, content.size());
  // For deflate as well the figure must reach the full compressed size, although the last output
  // byte may be ready before the last input byte has been used.
  EXPECT_EQ(stream->part_progress(), (PartProgress{compressed, compressed}));
  // At least one figure per quarter of the part on the way.
  EXPECT_GE(distinct_figures, 4u);
}

INSTANTIATE_TEST_SUITE_P(Parts, PartProgressTest,
                         ::testing::Values(ProgressCase{"Deflate", ZipMethod::deflate, false},
                                           ProgressCase{"DeflateReadAhead", ZipMethod::deflate, true},
                                           ProgressCase{"Stored", ZipMethod::stored, false},
                                           ProgressCase{"StoredReadAhead", ZipMethod::stored, true}),
                         [](const auto& info) { return info.param.label; });

// No compressed bytes at all is accepted because the declared size is 0 too. The
// DeflateDataMissing row has the same empty data with a size above 0, and there it must be an
// error.
TEST(ZipArchiveTest, DeflateEntryWithNoDataIsAnEmptyPart) {
  ZipMember empty("empty.xml", "");
  empty.raw_data = "";  // Some writers store nothing at all for an empty file.
  const std::string bytes = build_zip({empty});
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive) << archive.error().chain();
  auto content = archive->read_part("empty.xml", 0);
  ASSERT_TRUE(content) << content.error().chain();
  EXPECT_EQ(*content, "");
}

// The end record is found from the file's end even when a comment holds
// bytes that look like one, when bytes follow the archive, or when the file
// is cut short in its comment.
TEST(ZipArchiveTest, FindsTheEndRecordPastItsComment) {
  // A decoy of the signature and 40 zeros is 44 bytes, long enough to pass for a 22-byte end
  // record. Searching back from the end meets it before the real one, but its comment length of 0
  // does not reach the end of the file.
  ZipOptions decoy;
  decoy.comment = std::string("PK\x05\x06", 4) + std::string(40, '\0');
  ZipOptions long_comment;
  long_comment.comment = std::string(1000, 'c');
  // Made from the same member as the long-comment archive, so plain.size() is where that comment
  // begins. Keeping 500 bytes more cuts the 1000-byte comment in half and leaves the end record
  // whole.
  const std::string plain = build_zip({member("a", "first")});
  const std::string archives[] = {
      build_zip({member("a", "first")}, decoy),
      plain + "appended bytes",
      build_zip({member("a", "first")}, long_comment).substr(0, plain.size() + 500),
  };
  for (const std::string& bytes : archives) {
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error().chain();
    auto content = archive->read_part("a", 100);
    ASSERT_TRUE(content) << content.error().chain();
    EXPECT_EQ(*content, "first");
  }
}

// A count of 65536 + 2 entries written without Zip64 records wraps to 2.
TEST(ZipArchiveTest, ReadsEntriesBeyondAWrappedCount) {
  // The archive claims 1 entry and its directory holds 3; all three must be listed. A claim that
  // is too low is tolerated, while one that is too high is refused, as the EntryCount rows of the
  // damaged archives check.
  const std::string bytes =
      build_zip({member("a", "1"), member("b", "2"), member("c", "3")}, count_options(1));
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive) << archive.error().chain();
  EXPECT_EQ(archive->entries().size(), 3u);
  auto last = archive->read_part("c", 10);
  ASSERT_TRUE(last) << last.error().chain();
  EXPECT_EQ(*last, "3");
}

// The part's 3 bytes fit the 16-byte buffer, so the first read takes them all; each read after
// that must say 0 again and not fail or start over.
TEST(ZipArchiveTest, EndOfStreamRepeatsAndErrorsAreFinal) {
  const std::string bytes = build_zip({member("a", "abc")});
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive);
  auto stream = archive->open_part("a");
  ASSERT_TRUE(stream);
  char buffer[16];
  ASSERT_EQ((*stream)->read(buffer).value(), 3u);
  EXPECT_EQ((*stream)->read(buffer).value(), 0u);
  EXPECT_EQ((*stream)->read(buffer).value(), 0u);

  auto other = archive->open_part("a");
  ASSERT_TRUE(other);
  EXPECT_FALSE((*other)->read(std::span<char>()));  // An empty buffer cannot mean the end.
  // The buffer is good this time and nothing of the part has been read, yet the stream must still
  // fail, because its earlier error is final.
  EXPECT_FALSE((*other)->read(buffer));
}

// ---------------------------------------------------------------------------
// Part names: case, separators and a leading slash do not matter.

TEST(ZipArchiveTest, FindsPartsByNormalisedName) {
  // Stored names mix separators and case, and the last two become the same name once normalised,
  // so one of them must shadow the other.
  const std::string bytes = build_zip({member("xl\\worksheets\\sheet1.xml", "s1"),
                                       member("xl/WorkBook.xml", "wb"),
                                       member("[Content_Types].xml", "ct"),
                                       member("xl/dup.xml", "first"),
                                       member("XL\\DUP.xml", "second")});
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive);

  struct Lookup {
    std::string query;
    const char* expected_stored_name;  // nullptr: not found.
  };
  // Exactly one leading slash is dropped, so two slashes find nothing. The query without its last
  // letter and the one without its folder check that a match needs the whole name, not a part of
  // it.
  const Lookup lookups[] = {
      {"xl/worksheets/sheet1.xml", "xl\\worksheets\\sheet1.xml"},
      {"/XL/Worksheets/Sheet1.XML", "xl\\worksheets\\sheet1.xml"},
      {"xl/workbook.xml", "xl/WorkBook.xml"},
      {"/xl/workbook.xml", "xl/WorkBook.xml"},
      {"[content_types].xml", "[Content_Types].xml"},
      {"xl/workbook.xm", nullptr},
      {"//xl/workbook.xml", nullptr},
      {"workbook.xml", nullptr},
      {"", nullptr},
      {"xl/dup.xml", "XL\\DUP.xml"},  // A repeated name: the later entry wins.
  };
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.query);
    const ZipEntry* entry = archive->find(l.query);
    if (l.expected_stored_name == nullptr) {
      // A name that is not found must be refused by all three ways of asking, with an error value
      // from the two that return a Result.
      EXPECT_EQ(entry, nullptr);
      EXPECT_FALSE(archive->open_part(l.query));
      EXPECT_FALSE(archive->read_part(l.query, 100));
    } else {
      ASSERT_NE(entry, nullptr);
      // The entry keeps the spelling stored in the archive; normalising serves the lookup and does
      // not change what is reported.
      EXPECT_EQ(entry->name, l.expected_stored_name);
      EXPECT_TRUE(archive->read_part(l.query, 100));
    }
  }
}

// ---------------------------------------------------------------------------
// Damaged archives: each fails with an error at the stage that can see the
// damage, never crashes, never hangs.

enum class FailsAt { open, open_part, reading };

// One damaged archive and the first stage that must refuse it. The stages before it must succeed,
// so a row also pins that the damage is not reported too early.
struct BadCase {
  std::string label;
  // Makes the archive's bytes when the test runs, not when the table is built.
  std::function<std::string()> make;
  FailsAt stage;
  std::string message;  // A substring of the error's message.
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.label; }

// The common base for cuts and patches: member 0 is a deflated part of 5000 bytes and member 1 a
// tiny one, so the layout's arrays have indices 0 and 1. Pass a layout to learn where the pieces
// lie.
std::string two_part_archive(ZipLayout* layout = nullptr, ZipOptions options = {}) {
  return build_zip({member("first.xml", sheet_like_text(5000)), member("second.xml", "tail")},
                   options, layout);
}

std::string with_member(ZipMember m) { return build_zip({std::move(m)}); }

// Three helpers make most rows. One changes the member before the archive is built, one cuts the
// finished bytes, and one overwrites bytes in place. They return functions that hold copies of
// what they need, since these run after this function has returned.
std::vector<BadCase> bad_cases() {
  const std::string text = sheet_like_text(5000);
  // The change is applied to the member that build_zip then writes, so the surrounding archive
  // stays well formed and its directory opens.
  auto altered = [text](std::function<void(ZipMember&)> change, ZipMethod method = ZipMethod::deflate) {
    return [text, change, method] {
      ZipMember m("part.xml", text, method);
      change(m);
      return with_member(m);
    };
  };
  // The callback turns the layout into the new length. It must not exceed the old one, as resize
  // would then add zeros instead of cutting. For example, end_record_offset + 21 leaves the
  // 22-byte end record one byte short.
  auto truncated_at = [](std::function<std::uint64_t(const ZipLayout&)> where) {
    return [where] {
      ZipLayout layout;
      std::string bytes = two_part_archive(&layout);
      bytes.resize(where(layout));
      return bytes;
    };
  };
  // The callback edits the finished archive at offsets taken from its layout. This reaches fields
  // of the directory and end record that a member's settings do not.
  auto patched = [](std::function<void(std::string&, const ZipLayout&)> patch, ZipOptions options = {}) {
    return [patch, options] {
      ZipLayout layout;
      std::string bytes = two_part_archive(&layout, options);
      patch(bytes, layout);
      return bytes;
    };
  };
  // Deflate reads the lowest bits first: in 0xff the first bit marks a last block and the next two
  // give block type 3, which is reserved, so the data is invalid from its first byte.
  std::string all_ones(5000, '\xff');

  // Numbers added to a layout offset are field positions in the zip headers. In the end record, 12
  // is the directory's size and 16 its offset; in a directory entry, 20 is the compressed size, 28
  // the name length, 42 the local header's offset, and 46 the length of the fixed part, after
  // which the name starts.
  return {
      {"Empty", [] { return std::string(); }, FailsAt::open, "Not a zip archive"},
      {"PlainText", [] { return std::string(500, 'x'); }, FailsAt::open, "Not a zip archive"},
      {"CompoundFile", [] { return std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(4096, '\0'); },
       FailsAt::open, "Not a zip archive"},
      {"TruncatedInEndRecord", truncated_at([](const ZipLayout& l) { return l.end_record_offset + 21; }),
       FailsAt::open, "Zip archive cut short"},
      {"TruncatedInDirectory", truncated_at([](const ZipLayout& l) { return l.central_directory_offset + 30; }),
       FailsAt::open, "Zip archive cut short"},
      {"TruncatedInData", truncated_at([](const ZipLayout& l) { return l.data_offsets[0] + 10; }),
       FailsAt::open, "Zip archive cut short"},
      // Past the last 64 KiB and more, where the end record is looked for,
      // a file is still told by its first bytes.
      {"LargeTruncatedInData",
       [] { return build_zip({member("big.xml", sheet_like_text(200000), ZipMethod::stored)}).substr(0, 150000); },
       FailsAt::open,
       "Zip archive cut short: it begins as an archive but ends after 150000 bytes without its central directory"},
      {"LargeTruncatedInDirectory",
       [] {
         ZipLayout layout;
         const std::string bytes = build_zip({member("big.xml", sheet_like_text(200000), ZipMethod::stored),
                                              member("second.xml", "tail")},
                                             {}, &layout);
         // 30 bytes into the directory is inside the 46-byte fixed part of its first entry, so the
         // file has the start of a directory but no end record.
         return bytes.substr(0, layout.central_directory_offset + 30);
       },
       FailsAt::open, "Zip archive cut short: it begins as an archive but ends after"},
      {"LargePlainText", [] { return std::string(100000, 'x'); }, FailsAt::open,
       "Not a zip archive: no end of central directory record"},
      {"LargeCompoundFile",
       [] { return std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(100000, '\0'); },
       FailsAt::open, "Not a zip archive: the file is a compound document"},
      {"DirectoryOffsetOutside",
       patched([](std::string& b, const ZipLayout& l) { put32_at(b, l.end_record_offset + 16, 0x7fffffff); }),
       FailsAt::open, "lies outside the file"},
      {"DirectorySizeOutside",
       patched([](std::string& b, const ZipLayout& l) { put32_at(b, l.end_record_offset + 12, 0xfffffff0); }),
       FailsAt::open, "lies outside the file"},
      {"DirectoryOverlapsEndRecord",
       patched([](std::string& b, const ZipLayout& l) {
         // One byte more than the real size makes the directory end inside the end record that
         // follows it, the smallest overlap there can be.
         put32_at(b, l.end_record_offset + 12, static_cast<std::uint32_t>(l.central_directory_size + 1));
       }),
       FailsAt::open, "lies outside the file"},
      {"EntryCountBeyondDirectory", [] { return build_zip({member("a", "x")}, count_options(65000)); },
       FailsAt::open, "entries claimed"},
      {"Zip64EntryCountHuge", [] { return build_zip({member("a", "x")}, zip64_options(1ull << 62)); },
       FailsAt::open, "entries claimed"},
      {"EntryCountOneTooMany",
       [] {
         // Names long enough that four fixed-size headers would fit the directory.
         const std::string n(30, 'n');
         // Three entries with 31-character names take at least 3 * (46 + 31) = 231 bytes, while
         // four bare headers need 4 * 46 = 184. The claim of 4 therefore looks possible by size,
         // and the error must come from walking to entry 3, counted from 0.
         return build_zip({member(n + "a", "x"), member(n + "b", "y"), member(n + "c", "z")}, count_options(4));
       },
       FailsAt::open, "entry 3 is damaged"},
      {"DirectoryEntrySignature",
       patched([](std::string& b, const ZipLayout& l) { b[l.central_header_offsets[1]] = 'Q'; }),
       FailsAt::open, "entry 1 is damaged"},
      {"DirectoryNameLengthOverruns",
       patched([](std::string& b, const ZipLayout& l) { put16_at(b, l.central_header_offsets[1] + 28, 0xfff0); }),
       FailsAt::open, "entry 1 is truncated"},
      {"Zip64LocatorOutside",
       patched([](std::string& b, const ZipLayout& l) { put32_at(b, l.end_record_offset - 12, 0x7ffffff0); },
               zip64_options()),
       FailsAt::open, "Zip64 end of central directory record is missing"},
      {"Zip64ExtraMissing",
       patched([](std::string& b, const ZipLayout& l) {
         // Renames the Zip64 extra field of the first entry to an unknown id.
         put16_at(b, l.central_header_offsets[0] + 46 + 9, 0x7777);
       }, zip64_options()),
       FailsAt::open, "lacks its Zip64 extra field"},
      {"Zip64ExtraTooShort",
       patched([](std::string& b, const ZipLayout& l) {
         // The extra field starts after 46 fixed bytes and the 9 of first.xml; its length follows
         // the two-byte id. A length of 16 covers two 8-byte sizes and leaves out the third value,
         // the local header offset.
         put16_at(b, l.central_header_offsets[0] + 46 + 9 + 2, 16);  // Offset no longer included.
       }, zip64_options()),
       FailsAt::open, "Zip64 extra field of 'first.xml' is too short"},
      {"LocalHeaderOffsetOutside",
       patched([](std::string& b, const ZipLayout& l) { put32_at(b, l.central_header_offsets[0] + 42, 0x7fffffff); }),
       FailsAt::open_part, "no local header"},
      {"LocalHeaderSignature",
       patched([](std::string& b, const ZipLayout& l) { b[l.local_header_offsets[0] + 1] = 'Q'; }),
       FailsAt::open_part, "no local header"},
      {"LocalHeaderNamesAnotherPart", altered([](ZipMember& m) { m.local_name = "other.xml"; }),
       FailsAt::open_part, "names another part"},
      {"CompressedSizePastFileEnd",
       patched([](std::string& b, const ZipLayout& l) { put32_at(b, l.central_header_offsets[0] + 20, 0x00ffffff); }),
       FailsAt::open_part, "runs past the end of the file"},
      {"Encrypted", altered([](ZipMember& m) { m.extra_flags = 1; }), FailsAt::open_part, "is encrypted"},
      {"UnknownMethod", altered([](ZipMember& m) { m.method_id = 12; }, ZipMethod::stored), FailsAt::open_part,
       "unsupported compression method 12"},
      {"StoredSizesDiffer", altered([](ZipMember& m) { m.uncompressed_size = 10; }, ZipMethod::stored),
       FailsAt::open_part, "differing sizes"},
      {"DeflateCrcMismatch", altered([](ZipMember& m) { m.crc32 = 0x12345678; }), FailsAt::reading, "CRC-32 mismatch"},
      {"StoredCrcMismatch", altered([](ZipMember& m) { m.crc32 = 0x12345678; }, ZipMethod::stored), FailsAt::reading,
       "CRC-32 mismatch"},
      {"DescriptorCrcMismatch", altered([](ZipMember& m) { m.crc32 = 1; m.data_descriptor = true; }),
       FailsAt::reading, "CRC-32 mismatch"},
      {"DeclaredSizeTooSmall", altered([text](ZipMember& m) { m.uncompressed_size = text.size() - 1; }),
       FailsAt::reading, "inflates past its declared size"},
      {"DeclaredSizeTooLarge", altered([text](ZipMember& m) { m.uncompressed_size = text.size() + 1; }),
       FailsAt::reading, "deflate data ends after"},
      {"DeflateDataCutShort", altered([text](ZipMember& m) { m.raw_data = deflate_raw(text).substr(0, 300); }),
       FailsAt::reading, "compressed data ends before the deflate stream does"},
      {"DeflateDataMissing", altered([](ZipMember& m) { m.raw_data = ""; }), FailsAt::reading,
       "compressed data ends before the deflate stream does"},
      {"DeflateDataInvalid", altered([all_ones](ZipMember& m) { m.raw_data = all_ones; }), FailsAt::reading,
       "invalid deflate data"},
  };
}

class BadArchiveTest : public ::testing::TestWithParam<BadCase> {};

// Follows the archive through the stages up to the one named by the row and returns there. For
// rows that fail while reading, the plain stream, read_part and the read-ahead ring must all
// report the damage.
TEST_P(BadArchiveTest, FailsCleanly) {
  const BadCase& c = GetParam();
  const std::string bytes = c.make();
  auto archive = ZipArchive::open(bytes);
  if (c.stage == FailsAt::open) {
    ASSERT_FALSE(archive) << "opened";
    EXPECT_THAT(archive.error().message(), HasSubstr(c.message));
    return;
  }
  ASSERT_TRUE(archive) << archive.error().chain();
  // The damaged part is entry 0 in every row that gets this far: those rows either hold a single
  // member or patch the headers of the first.
  const std::string name = archive->entries().at(0).name;

  auto stream = archive->open_part(name);
  if (c.stage == FailsAt::open_part) {
    ASSERT_FALSE(stream) << "part opened";
    EXPECT_THAT(stream.error().message(), HasSubstr(c.message));
    // The limit of 1 MiB is far above the 5000-byte text, so read_part is meant to fail on the
    // damage and not on the limit.
    EXPECT_FALSE(archive->read_part(name, 1 << 20));
    return;
  }
  ASSERT_TRUE(stream) << stream.error().chain();
  // 65536 bytes takes a part of this size in one read, while 3 bytes spreads it over many, so the
  // error must come out the same at either pace.
  for (const std::size_t read_size : {std::size_t{1} << 16, std::size_t{3}}) {
    SCOPED_TRACE(read_size);
    auto streamed = stream_part(*archive, name, read_size);
    ASSERT_FALSE(streamed) << "streamed to the end";
    EXPECT_THAT(streamed.error().message(), HasSubstr(c.message));
    // While reading, the message must also name the part, so that a user can tell which one is
    // damaged.
    EXPECT_THAT(streamed.error().message(), HasSubstr(name));
  }
  auto whole = archive->read_part(name, 1 << 20);
  ASSERT_FALSE(whole);
  EXPECT_THAT(whole.error().message(), HasSubstr(c.message));

  // Inflated ahead on a helper thread, the part delivers the same bytes
  // before the same error.
  for (const std::size_t read_size : {std::size_t{1} << 16, std::size_t{3}}) {
    SCOPED_TRACE(read_size);
    // Two separate streams over the same part: one is read directly as the reference and the other
    // is given to the ring.
    auto plain = archive->open_part(name);
    auto inner = archive->open_part(name);
    ASSERT_TRUE(plain && inner);
    // Slots of 1000 bytes make a part of about 5000 bytes cross several slots, so the error has to
    // travel behind the bytes that came before it.
    auto ahead = read_ahead(std::move(*inner), {2, 1000});
    ASSERT_TRUE(ahead) << ahead.error().chain();
    const Drained expected = drain_all(**plain, read_size);
    const Drained got = drain_all(**ahead, read_size);
    ASSERT_FALSE(got.outcome);
    // Reading expected's error relies on the plain stream having failed, which the earlier loop
    // has already asserted for the same read sizes.
    EXPECT_EQ(got.outcome.error().message(), expected.outcome.error().message());
    EXPECT_TRUE(got.bytes == expected.bytes) << got.bytes.size() << " bytes against " << expected.bytes.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, BadArchiveTest, ::testing::ValuesIn(bad_cases()),
                         [](const auto& info) { return info.param.label; });

// Cutting a valid archive anywhere never crashes, and any cut that keeps
// the end record either opens or fails cleanly.
TEST(ZipArchiveTest, EveryPrefixAndSuffixFailsCleanly) {
  // The text is small on purpose of cost: the loop below opens two pieces for each byte of the
  // archive.
  const std::string bytes = two_part_archive();
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    // At cut 0 the pieces are the empty string and the whole archive; later cuts lose bytes from
    // the end of one and from the front of the other, which shifts all stored offsets. The views
    // avoid copying the archive for every cut.
    for (const std::string_view piece : {std::string_view(bytes).substr(0, cut),
                                         std::string_view(bytes).substr(cut)}) {
      auto archive = ZipArchive::open(piece);
      // Refusing the piece is a fine outcome, and so is an error from a part below. What is pinned
      // is that a part read to its end has the size its entry declares.
      if (!archive) continue;
      for (const ZipEntry& e : archive->entries()) {
        auto streamed = stream_part(*archive, e.name, 4096);
        if (streamed) {
          EXPECT_EQ(streamed->size(), e.uncompressed_size);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// A part whose deflate data expands to 100 times its declared size.

TEST(ZipArchiveTest, PartInflatingFarPastItsDeclaredSizeFailsEarly) {
  // 16 MiB is 16777216 bytes, so the declared size is 167772 bytes.
  constexpr std::size_t kReal = 16 << 20;
  constexpr std::size_t kDeclared = kReal / 100;
  ZipMember bomb("xl/worksheets/sheet1.xml", std::string(kReal, '0'));
  bomb.uncompressed_size = kDeclared;
  const std::string bytes = build_zip({bomb});
  // The 16 MiB of content is not needed once the archive is built; the name still is, so the
  // member itself stays.
  bomb.content.clear();
  bomb.content.shrink_to_fit();

  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive);

  // Streaming stops with an error having delivered no more than declared.
  auto stream = archive->open_part(bomb.name);
  ASSERT_TRUE(stream);
  // At 262144 bytes the buffer is larger than the declared 167772, so a stream that ignored the
  // declared size would have room to deliver too much in its first read.
  std::vector<char> buffer(256 * 1024);
  std::uint64_t delivered = 0;
  Result<std::size_t> r;
  while ((r = (*stream)->read(buffer)) && *r > 0) delivered += *r;
  // The loop also stops on an ordinary end, so this tells an error from a part that was silently
  // cut at its declared size.
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().message(), HasSubstr("inflates past its declared size"));
  EXPECT_LE(delivered, kDeclared);

  // read_part allocates by the declared size, never by the real one.
  AllocationWatch watch;
  // The limit is the real size, well above the declared one, so the limit cannot be what refuses
  // the part.
  auto whole = archive->read_part(bomb.name, kReal);
  // Taken before the assertions, whose messages may allocate too. The bound below is 335544 bytes:
  // room for the declared size and smaller working buffers, but far from 16 MiB.
  const std::size_t largest = watch.largest();
  ASSERT_FALSE(whole);
  EXPECT_LT(largest, 2 * kDeclared);
}

TEST(ZipArchiveTest, ReadPartRefusesPartsOverItsLimitBeforeAllocating) {
  const std::string content = sheet_like_text(100000);
  ZipMember lying("big.xml", content);
  // This stays below 0xffffffff, the value that in a zip header sends the reader to a Zip64 field
  // for the real size, so it is taken as a plain size.
  lying.uncompressed_size = 0xfffffff0;  // Claims 4 GiB.
  const std::string bytes = build_zip({member("small.xml", content), lying});
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive);

  auto at_limit = archive->read_part("small.xml", content.size());
  ASSERT_TRUE(at_limit) << at_limit.error().chain();

  // One byte under the part's size must be refused; with the read just above, this fixes the
  // limit's edge exactly.
  auto over_limit = archive->read_part("small.xml", content.size() - 1);
  ASSERT_FALSE(over_limit);
  EXPECT_THAT(over_limit.error().message(), HasSubstr("too large"));

  AllocationWatch watch;
  // The part claims nearly 4 GiB against a limit of 1 GiB. Keeping the largest allocation under 1
  // MiB shows that the claim is checked before a buffer is made for it.
  auto huge = archive->read_part("big.xml", std::uint64_t{1} << 30);
  const std::size_t largest = watch.largest();
  ASSERT_FALSE(huge);
  EXPECT_THAT(huge.error().message(), HasSubstr("too large"));
  EXPECT_LT(largest, std::size_t{1} << 20);
}

// ---------------------------------------------------------------------------
// Real workbooks from many writers.

const std::filesystem::path kCorpus = GRIDPACK_SOURCE_DIR "/../shared/corpus";

// A file that cannot be opened gives an empty string instead of an error; ZipArchive::open then
// refuses it as not a zip archive. Binary mode keeps line-end translation from altering the bytes.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files of the corpus that are not zip archives at all: encrypted workbooks
// (compound files) and a fuzzer-damaged one.
const std::vector<std::string> kCorpusNotZip = {
    "edr/TestExcel_2040.xlsx",
    "edr/agile_AES128_SHA1_CBC_pwd_password.xlsb",
    "excelize/encryptSHA1.xlsx",
    "poi/clusterfuzz-testcase-minimized-POIXSSFFuzzer-4828727001088000.xlsx",
    "poi/poifs-60320-protected.xlsx",
    "poi/protected_passtika.xlsb",
};

// Any entry of a real workbook that fails to stream fails the test, since a stream that reaches
// its end has passed the same checks that the damaged archives above trip.
TEST(ZipCorpusTest, EveryWorkbookOpensAndStreamsOrFailsCleanly) {
  ASSERT_TRUE(test_support::corpus_present());
  int workbooks = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(kCorpus)) {
    const std::string ext = file.path().extension().string();
    if (ext != ".xlsx" && ext != ".xlsb") continue;
    ++workbooks;
    // Written with forward slashes on every platform, so that it can match the names listed in
    // kCorpusNotZip.
    const std::string relative = std::filesystem::relative(file.path(), kCorpus).generic_string();
    SCOPED_TRACE(relative);
    const std::string bytes = read_file(file.path());
    auto archive = ZipArchive::open(bytes);
    const bool expect_zip = std::find(kCorpusNotZip.begin(), kCorpusNotZip.end(), relative) ==
                            kCorpusNotZip.end();
    // Holds in both directions: a listed file that opens is as much a failure as an unlisted one
    // that does not.
    ASSERT_EQ(archive.has_value(), expect_zip)
        << (archive ? std::string("opened") : archive.error().chain());
    if (!archive) continue;
    for (const ZipEntry& e : archive->entries()) {
      // Parts are opened by name, so an earlier entry with a repeated name cannot be reached that
      // way; streaming it would read the later entry and compare it with the wrong size.
      if (archive->find(e.name) != &e) continue;  // A repeated name, shadowed.
      auto streamed = stream_part(*archive, e.name, 64 * 1024);
      ASSERT_TRUE(streamed) << e.name << ": " << streamed.error().chain();
      EXPECT_EQ(streamed->size(), e.uncompressed_size) << e.name;
    }
  }
  // Keeps the test from passing on a folder that holds few workbooks or none, where the loop would
  // check next to nothing.
  EXPECT_GT(workbooks, 100);
}

TEST(ZipCorpusTest, FindsPartsWrittenWithOtherCaseOrSeparators) {
  ASSERT_TRUE(test_support::corpus_present());
  struct Case {
    std::string file;
    std::string part;
    std::string stored_name;
  };
  // The first two files store backslashes and the others a different case. The query is the
  // spelling a workbook reader would ask for, and the entry must still report the stored one.
  const Case cases[] = {
      {"poi/49609.xlsx", "/xl/worksheets/sheet1.xml", "xl\\worksheets\\sheet1.xml"},
      {"edr/Test_git_issue_385_backslash.xlsx", "_rels/.rels", "_rels\\.rels"},
      {"edr/Test_git_issue_301_IgnoreCase.xlsx", "xl/styles.xml", "xl/STYLES.XML"},
      {"edr/Test_git_issue_301_IgnoreCase.xlsx", "xl/worksheets/sheet1.xml", "xl/WorkSheets/SHEET1.xml"},
      {"excelize/CalcChain.xlsx", "xl/sharedStrings.xml", "xl/SharedStrings.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.part);
    const std::string bytes = read_file(kCorpus / c.file);
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error().chain();
    const ZipEntry* entry = archive->find(c.part);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, c.stored_name);
    auto content = archive->read_part(c.part, 1 << 20);
    ASSERT_TRUE(content) << content.error().chain();
    EXPECT_EQ(content->size(), entry->uncompressed_size);
  }
}

TEST(ZipCorpusTest, RepeatedNameFindsTheLastEntry) {
  ASSERT_TRUE(test_support::corpus_present());
  const std::string bytes = read_file(kCorpus / "poi/duplicate-filename.xlsx");
  auto archive = ZipArchive::open(bytes);
  ASSERT_TRUE(archive) << archive.error().chain();
  const auto& entries = archive->entries();
  // Confirms that the file really holds the name twice; with a single entry the lookup below would
  // prove nothing about which one wins.
  ASSERT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const ZipEntry& e) { return e.name == "xl/worksheets/sheet1.xml"; }),
            2);
  auto sheet = archive->read_part("xl/worksheets/sheet1.xml", 1 << 20);
  ASSERT_TRUE(sheet) << sheet.error().chain();
  // Both entries carry the same name, so the content is what has to show which of them was read.
  EXPECT_THAT(*sheet, HasSubstr("t=\"inlineStr\""));
}

// Opening succeeds for a sound archive whatever it holds; a missing part is an error of the lookup
// alone, and its message must give the name that was asked for.
TEST(ZipCorpusTest, ArchivesWithoutWorkbookPartsOpenEmptyOfThem) {
  ASSERT_TRUE(test_support::corpus_present());
  // An archive with no entries, and one holding a single text file: both
  // are sound zips; the workbook reader reports the missing parts.
  for (const char* file : {"poi/openxml4j-invalid.xlsx", "edr/EmptyZipFile.xlsx"}) {
    SCOPED_TRACE(file);
    const std::string bytes = read_file(kCorpus / file);
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error().chain();
    EXPECT_EQ(archive->find("[Content_Types].xml"), nullptr);
    auto missing = archive->read_part("xl/workbook.xml", 1 << 20);
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().message(), HasSubstr("Missing zip part 'xl/workbook.xml'"));
  }
}

}  // namespace
}  // namespace gridpack
