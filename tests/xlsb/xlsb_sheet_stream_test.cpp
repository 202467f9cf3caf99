/*
 * Builds worksheet parts record by record, streams them through XlsbSheetStream and compares the
 * delivered cells or the error message with what is expected. Most tests go through stream_all,
 * which reads the part in small uneven pieces and flattens each cell to a line of row, column,
 * kind and text. Cell cases are wrapped into a complete worksheet behind a row header, while
 * damage cases supply a whole part so that its framing can be broken too. The style numbers and
 * string indexes in the cases refer to the small tables that make_data builds.
 */
#include "xlsb/xlsb_sheet_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "workbook/cell_text.hpp"
#include "xlsb/cell_formats.hpp"
#include "xlsb/shared_strings.hpp"
#include "xlsb/xlsb_test_parts.hpp"

namespace gridpack::xlsb {
namespace {

using test_support::dimension;
using test_support::Payload;
using test_support::RecordWriter;
using test_support::row_header;
using test_support::worksheet;

// Hands out its bytes a few at a time, so that records straddle every
// possible refill boundary.
class DribbleByteSource final : public ByteSource {
 public:
  // The source owns its bytes, so the stream can keep reading after the caller's string is gone.
  explicit DribbleByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  // Returns the smallest of the room in the buffer, the bytes left and the current step. Once
  // everything is handed out the bytes left are zero, and so is the result, for every further
  // call.
  Result<std::size_t> read(std::span<char> buffer) override {
    const std::size_t n = std::min({buffer.size(), bytes_.size() - position_, step_});
    std::copy_n(bytes_.data() + position_, n, buffer.data());
    position_ += n;
    // The step runs 1, 2, ... 7 and then back to 1, since 7 % 7 + 1 is 1. With enough room in the
    // buffer, pieces end after 1, 3, 6, 10, 15, 21 and 28 bytes, and the pattern then repeats.
    step_ = step_ % 7 + 1;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::size_t step_ = 1;
};

// Workbook data with shared strings "alpha", "beta" and cell formats:
// 0 General, 1 built-in date (14), 2 custom elapsed hours, 3 custom number.
WorkbookTables make_data(bool date1904 = false) {
  // Both tables are produced by the library's own readers from built parts, so the tests here also
  // rest on read_shared_strings and read_cell_formats.
  WorkbookTables data;
  RecordReader strings(
      std::make_unique<DribbleByteSource>(test_support::shared_strings({u"alpha", u"beta"})));
  data.strings = read_shared_strings(strings).value();
  // A cell's style is an index into the second list, not a format id: style 2 leads to id 164 and
  // its code [h]:mm, a duration. Style 3 leads to id 165, where the letters of "days" are quoted
  // text and must not turn the number into a date. Style 4 and up lie past the table.
  RecordReader styles(std::make_unique<DribbleByteSource>(
      test_support::styles({{164, u"[h]:mm"}, {165, u"0.00\" days\""}}, {0, 14, 164, 165})));
  data.formats = read_cell_formats(styles).value();
  data.date1904 = date1904;
  return data;
}

// When the stream fails midway, cells still holds what was delivered before the error.
struct Streamed {
  std::vector<std::string> cells;  // "row,col kind text"
  std::string error;               // Empty when the stream ended cleanly.
};

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. The "?" after it covers a value that matches no enumerator.
const char* kind_name(CellKind kind) {
  switch (kind) {
    case CellKind::integer: return "int";
    case CellKind::floating: return "float";
    case CellKind::text: return "text";
    case CellKind::shared_text: return "shared";
    case CellKind::boolean: return "bool";
    case CellKind::date_time: return "date";
    case CellKind::iso_date_time: return "isodate";
    case CellKind::iso_duration: return "isoduration";
    case CellKind::error: return "error";
    case CellKind::empty: return "empty";
  }
  return "?";
}

// Streams a whole part and also checks that the end and an error are both lasting states. The
// tables are taken by reference; a temporary from make_data() lives until the call returns and so
// outlasts the stream inside.
Streamed stream_all(const std::string& part, const WorkbookTables& data) {
  Streamed out;
  auto stream = XlsbSheetStream::open(std::make_unique<DribbleByteSource>(part), data);
  if (!stream) {
    // The prefix separates a failure to open from one met while reading cells; the damage cases
    // rely on it.
    out.error = "open: " + stream.error().message();
    return out;
  }
  StreamedCell cell;
  while (true) {
    auto more = stream->next(cell);
    if (!more) {
      out.error = more.error().message();
      // A second call after an error must fail again rather than carry on from the middle of a
      // broken record.
      EXPECT_FALSE(stream->next(cell).has_value()) << "an error is final";
      return out;
    }
    if (!*more) break;
    std::string kind = kind_name(cell.value.kind);
    // Durations have no kind of their own, so the flag is turned into a separate name for the
    // expected lists.
    if (cell.value.kind == CellKind::date_time && cell.value.is_duration) kind = "duration";
    out.cells.push_back(std::to_string(cell.row) + "," + std::to_string(cell.col) + " " + kind + " " +
                        cell_to_text(cell.value));
  }
  // Once ended, the stream stays ended.
  auto again = stream->next(cell);
  EXPECT_TRUE(again.has_value() && !*again);
  return out;
}

// The move takes the bytes out of the temporary writer before it dies at the end of the statement.
RecordWriter row(std::uint32_t r) { return std::move(RecordWriter().record(record::kRowHeader, row_header(r))); }

// Packs a number into the integer form of an RK value: bit 0 says the stored number is 100 times
// the real one, bit 1 marks an integer, and the upper 30 bits hold the value. 42 becomes 42 * 4 +
// 2 = 170, and 1234 with times_100 becomes 4939 and reads back as 12.34. The cast comes before the
// shift so that negative numbers shift as plain bits: -7 becomes 0xFFFFFFE6. Values must fit in 30
// signed bits.
std::uint32_t rk_integer(std::int32_t v, bool times_100) {
  return (static_cast<std::uint32_t>(v) << 2) | 2u | (times_100 ? 1u : 0u);
}
// Packs a number into the floating form of an RK value, which keeps only the upper half of the
// double. The argument must have zeros in its lower 34 bits, because the lower half is dropped and
// bits 0 and 1 are the flags; bit 1 left clear is what marks the floating form. 1.5 is 0x3FF80000
// in its upper half and fits, whereas 0.1 would lose digits. 250.0 with times_100 becomes
// 0x406F4001 and reads back as 2.5.
std::uint32_t rk_float(double v, bool times_100) {
  std::uint64_t bits;
  // Copying the bytes is the defined way to see a double's bits; reading it through an integer
  // pointer would break the aliasing rules.
  std::memcpy(&bits, &v, sizeof bits);
  return static_cast<std::uint32_t>(bits >> 32) | (times_100 ? 1u : 0u);
}

// One or more records and the lines stream_all should give for them. A case may add row headers of
// its own, which then replace row 3 for the cells after them.
struct CellCase {
  const char* name;
  RecordWriter records;  // After a row header for row 3.
  std::vector<std::string> expected;
};

// gtest finds this by argument-dependent lookup and prints the case's name in place of a dump of
// its bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CellRecordTest : public ::testing::TestWithParam<CellCase> {};

// The error is compared first, so a failed read shows its message and not just a list that is too
// short.
TEST_P(CellRecordTest, DeliversCell) {
  RecordWriter cells = row(3);
  // The case's records are already framed with type and size, so they are appended as they are.
  cells.raw(GetParam().records.bytes());
  const Streamed got = stream_all(worksheet(cells), make_data());
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.cells, GetParam().expected);
}

// Wraps a single record as a writer, the form that CellCase and worksheet() take.
RecordWriter one(std::uint32_t type, const Payload& payload) {
  return std::move(RecordWriter().record(type, payload));
}

// In cell(column, style) the style defaults to plain numbers. Style 99 is past the table and also
// gives a plain number, and 0x01000001 counts as style 1 because the upper bits are flags. Short
// records carry no column and take the one after the previous cell, blanks included: after column
// 2 the short RK is 3, the blank uses up 4 undelivered, and the real lands on 5. A blank at 20
// puts the next short record on 21, and a new row header starts again at 0. A header for row
// 1048577 ends the data without an error.
INSTANTIATE_TEST_SUITE_P(
    Records, CellRecordTest,
    ::testing::Values(
        CellCase{"RkInteger", one(record::kCellRk, Payload().cell(2).u32(rk_integer(42, false))), {"3,2 int 42"}},
        CellCase{"RkNegativeInteger", one(record::kCellRk, Payload().cell(0).u32(rk_integer(-7, false))),
                 {"3,0 int -7"}},
        CellCase{"RkIntegerTimes100", one(record::kCellRk, Payload().cell(1).u32(rk_integer(1234, true))),
                 {"3,1 float 12.34"}},
        CellCase{"RkFloat", one(record::kCellRk, Payload().cell(1).u32(rk_float(1.5, false))), {"3,1 float 1.5"}},
        CellCase{"RkFloatTimes100", one(record::kCellRk, Payload().cell(1).u32(rk_float(250.0, true))),
                 {"3,1 float 2.5"}},
        CellCase{"RkIntegerDateStyle", one(record::kCellRk, Payload().cell(1, 1).u32(rk_integer(45000, false))),
                 {"3,1 date 45000"}},
        CellCase{"Real", one(record::kCellReal, Payload().cell(4).f64(0.1)), {"3,4 float 0.1"}},
        CellCase{"RealDate", one(record::kCellReal, Payload().cell(4, 1).f64(45000.5)), {"3,4 date 45000.5"}},
        CellCase{"RealDuration", one(record::kCellReal, Payload().cell(4, 2).f64(1.25)), {"3,4 duration 1.25"}},
        CellCase{"RealCustomNumberStyle", one(record::kCellReal, Payload().cell(4, 3).f64(2)), {"3,4 float 2"}},
        CellCase{"RealStylePastTable", one(record::kCellReal, Payload().cell(4, 99).f64(2)), {"3,4 float 2"}},
        CellCase{"StyleIgnoresFlagBits", one(record::kCellReal, Payload().cell(4, 0x01000001).f64(3)),
                 {"3,4 date 3"}},
        CellCase{"FormulaNumber", one(record::kFormulaNumber, Payload().cell(0).f64(-2.5).u16(0).u32(0)),
                 {"3,0 float -2.5"}},
        CellCase{"Bool", one(record::kCellBool, Payload().cell(0).u8(1)), {"3,0 bool true"}},
        CellCase{"FormulaBool", one(record::kFormulaBool, Payload().cell(0).u8(0).u16(0).u32(0)),
                 {"3,0 bool false"}},
        CellCase{"String", one(record::kCellString, Payload().cell(5).wide(u"h\u00e9llo \u20ac")),
                 {"3,5 text h\u00e9llo \u20ac"}},
        CellCase{"StringSurrogatePair", one(record::kCellString, Payload().cell(5).wide(u"\U0001F600")),
                 {"3,5 text \U0001F600"}},
        CellCase{"StringUnpairedSurrogates",
                 one(record::kCellString, Payload().cell(5).wide(std::u16string{0xD800, u'a', 0xDC00})),
                 {"3,5 text \uFFFDa\uFFFD"}},
        // Units from U+0080 up, in the low byte or the high byte, at every
        // place of a four-unit step of the ASCII run.
        CellCase{"StringAsciiRunThenWiderUnits",
                 one(record::kCellString, Payload().cell(5).wide(u"\u007Fbcdefg\u00E9h\u0100ijk\u00FF")),
                 {"3,5 text \u007Fbcdefg\u00E9h\u0100ijk\u00FF"}},
        CellCase{"EmptyString", one(record::kCellString, Payload().cell(5).wide(u"")), {"3,5 text "}},
        CellCase{"FormulaString", one(record::kFormulaString, Payload().cell(1).wide(u"sum").u16(0).u32(0)),
                 {"3,1 text sum"}},
        CellCase{"RichString",
                 one(record::kCellRichString, Payload().cell(1).u8(1).wide(u"bold").u32(1).u16(0).u16(0)),
                 {"3,1 text bold"}},
        CellCase{"SharedString", one(record::kCellSharedString, Payload().cell(3).u32(1)), {"3,3 shared beta"}},
        CellCase{"BlankNotDeliveredFormulaErrorIs",
                 std::move(RecordWriter()
                               .record(record::kCellBlank, Payload().cell(0))
                               .record(record::kFormulaError, Payload().cell(1).u8(0x07).u16(0).u32(0))
                               .record(record::kCellBool, Payload().cell(2).u8(1))),
                 {"3,1 error Div0", "3,2 bool true"}},
        // A short record after a formula error counts from its column.
        CellCase{"FormulaErrorThenShortRecord",
                 std::move(RecordWriter()
                               .record(record::kFormulaError, Payload().cell(4, 1).u8(0x17).u16(0).u32(0).u32(0))
                               .record(record::kShortBool, Payload().u32(0).u8(1))),
                 {"3,4 error Ref", "3,5 bool true"}},
        CellCase{"OtherRecordsSkipped",
                 std::move(RecordWriter()
                               .record(1000, Payload().u32(7))
                               .record(63, Payload().u32(0).u32(0).u32(0))  // A calc-chain style record.
                               .record(record::kCellBool, Payload().cell(2).u8(1))),
                 {"3,2 bool true"}},
        CellCase{"RowsFollowRowHeaders",
                 std::move(RecordWriter()
                               .record(record::kCellBool, Payload().cell(0).u8(1))
                               .record(record::kRowHeader, row_header(7))
                               .record(record::kCellBool, Payload().cell(1).u8(0))),
                 {"3,0 bool true", "7,1 bool false"}},
        CellCase{"ShortRecordsTakeTheColumnAfterThePreviousCell",
                 std::move(RecordWriter()
                               .record(record::kCellReal, Payload().cell(2).f64(1))
                               .record(record::kShortRk, Payload().u32(0).u32(rk_integer(5, false)))
                               .record(record::kShortBlank, Payload().u32(0))
                               .record(record::kShortReal, Payload().u32(0).f64(2.5))
                               .record(record::kShortBool, Payload().u32(0).u8(1))
                               .record(record::kShortError, Payload().u32(0).u8(0x2A))
                               .record(record::kShortString, Payload().u32(0).wide(u"s"))
                               .record(record::kShortSharedString, Payload().u32(0).u32(0))
                               .record(record::kCellBlank, Payload().cell(20))
                               .record(record::kShortReal, Payload().u32(1).f64(45000))
                               .record(record::kRowHeader, row_header(4))
                               .record(record::kShortBool, Payload().u32(0).u8(0))),
                 {"3,2 float 1", "3,3 int 5", "3,5 float 2.5", "3,6 bool true", "3,7 error NA", "3,8 text s",
                  "3,9 shared alpha", "3,21 date 45000", "4,0 bool false"}},
        CellCase{"RowLimitEndsData",
                 std::move(RecordWriter()
                               .record(record::kRowHeader, row_header(1'048'576))
                               .record(record::kCellBool, Payload().cell(0).u8(1))
                               .record(record::kRowHeader, row_header(1'048'577))
                               .record(record::kCellBool, Payload().cell(1).u8(1))),
                 {"1048576,0 bool true"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An error cell and a formula whose result is an error read their code
// alike; the formula's flags and parsed formula follow the code.
TEST(XlsbSheetStreamTest, ErrorCodesMapToKinds) {
  // The position in this list also serves as the cell's column, so code 0x17 in the fourth pair is
  // expected as "0,3 error Ref".
  const std::vector<std::pair<std::uint8_t, std::string>> codes = {
      {0x00, "Null"}, {0x07, "Div0"}, {0x0F, "Value"}, {0x17, "Ref"},
      {0x1D, "Name"}, {0x24, "Num"},  {0x2A, "NA"},    {0x2B, "GettingData"}};
  // Both record types run through the same list, so a code known for one but not for the other
  // would show up.
  for (const std::uint32_t type : {record::kCellError, record::kFormulaError}) {
    RecordWriter cells = row(0);
    std::vector<std::string> expected;
    for (std::uint32_t col = 0; col < codes.size(); ++col) {
      Payload payload = Payload().cell(col).u8(codes[col].first);
      // After the code come two bytes of flags, the length 2, the two bytes of the parsed formula
      // and a second length of zero. The reader has to step over all of it to find the next cell's
      // record.
      if (type == record::kFormulaError) payload.u16(0).u32(2).raw("\x1C\x07").u32(0);  // =#DIV/0! as parsed.
      cells.record(type, payload);
      expected.push_back("0," + std::to_string(col) + " error " + codes[col].second);
    }
    const Streamed got = stream_all(worksheet(cells), make_data());
    EXPECT_EQ(got.error, "") << type;
    EXPECT_EQ(got.cells, expected) << type;
  }
}

TEST(XlsbSheetStreamTest, DateCellsCarryTheDateSystem) {
  // Declared before the stream and so destroyed after it, which matters if the stream refers to
  // the tables instead of copying them.
  const WorkbookTables data = make_data(/*date1904=*/true);
  RecordWriter cells = row(0);
  // Style 1 is the built-in date format; with style 0 the cell would be a plain number and carry
  // no date system.
  cells.record(record::kCellReal, Payload().cell(0, 1).f64(44927));
  auto stream = XlsbSheetStream::open(std::make_unique<MemoryByteSource>(worksheet(cells)), data);
  ASSERT_TRUE(stream.has_value());
  StreamedCell cell;
  ASSERT_TRUE(stream->next(cell).value());
  EXPECT_EQ(cell.value.kind, CellKind::date_time);
  EXPECT_TRUE(cell.value.date1904);
  EXPECT_FALSE(cell.value.is_duration);
}

TEST(XlsbSheetStreamTest, ReportsDimensionUnchanged) {
  const WorkbookTables data = make_data();
  // dimension() takes both rows and then both columns, while the extent compared below lists the
  // first row and column and then the last ones. 1,048,575 and 16,383 are the last row and column
  // of a full-size sheet, counted from zero.
  const std::string part = worksheet(RecordWriter(), dimension(2, 1'048'575, 1, 16'383));
  auto stream = XlsbSheetStream::open(std::make_unique<MemoryByteSource>(part), data);
  ASSERT_TRUE(stream.has_value()) << stream.error().chain();
  // The extent is known as soon as the stream is open, before any cell has been asked for.
  EXPECT_EQ(stream->extent(), (SheetExtent{2, 1, 1'048'575, 16'383}));
  StreamedCell cell;
  // The part declares a large range but holds no cells, and the stream must end at once rather
  // than make up blanks for the range.
  EXPECT_FALSE(stream->next(cell).value());
}

TEST(XlsbSheetStreamTest, StreamsManyCellsAndLongStrings) {
  // More than the reader's buffer in total, and one record larger than it.
  RecordWriter cells;
  std::vector<std::string> expected;
  // Gives 10,000 cells with the values 0 to 9999, each used once, so a lost, repeated or swapped
  // cell changes the list. Most of these rows lie outside the range of rows 0 to 9 that
  // worksheet() declares by default: the declared range does not limit what is delivered.
  for (std::uint32_t r = 0; r < 2000; ++r) {
    cells.record(record::kRowHeader, row_header(r));
    for (std::uint32_t c = 0; c < 5; ++c) {
      cells.record(record::kCellRk, Payload().cell(c).u32(rk_integer(static_cast<std::int32_t>(r * 5 + c), false)));
      expected.push_back(std::to_string(r) + "," + std::to_string(c) + " int " + std::to_string(r * 5 + c));
    }
  }
  // An unknown record far larger than the buffer is skipped without holding it.
  cells.record_with_size(999, 300'000, std::string(300'000, '\x01'));
  // Takes 80,000 bytes as UTF-16 in a single record, which the reader must hold whole to deliver
  // the text. The cell is expected in row 1999, since the skipped record before it leaves the
  // current row as it was.
  const std::u16string long_text(40'000, u'x');
  cells.record(record::kCellString, Payload().cell(9).wide(long_text));
  expected.push_back("1999,9 text " + std::string(40'000, 'x'));
  const Streamed got = stream_all(worksheet(cells), make_data());
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.cells, expected);
}

// The ASCII run at a string's start is taken eight and four units at a
// time: a unit from U+0080 up, in its low byte or its high byte, at every
// place of those steps ends the run exactly there.
TEST(XlsbSheetStreamTest, WideUnitAnywhereInAnAsciiRun) {
  // 21 letters make two steps of eight, one of four and a single unit left over, so the wide unit
  // gets to every place of each kind of step and into the remainder.
  const std::u16string ascii = u"abcdefghijklmnopqrstu";
  RecordWriter cells = row(0);
  std::vector<std::string> expected;
  // The bound is inclusive, so the last round puts the unit after the final letter: 22 places with
  // two units each give 44 cells.
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    // U+00E9 has its high bit in the low byte. U+0100 has a low byte of zero and differs from
    // ASCII only in the high byte, so a check of the low bytes alone would miss it.
    for (const auto& [unit, utf8] : {std::pair{u'\u00E9', "\u00E9"}, std::pair{u'\u0100', "\u0100"}}) {
      std::u16string text = ascii;
      text.insert(at, 1, unit);
      // The number of lines so far is the column of this cell, which is why the line is added only
      // after the record.
      cells.record(record::kCellString, Payload().cell(static_cast<std::uint32_t>(expected.size())).wide(text));
      // Each ASCII unit becomes one byte of UTF-8, so the same index marks the place of insertion
      // in both strings.
      std::string want(ascii.begin(), ascii.end());
      want.insert(at, utf8);
      expected.push_back("0," + std::to_string(expected.size()) + " text " + want);
    }
  }
  const Streamed got = stream_all(worksheet(cells), make_data());
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.cells, expected);
}

// A whole part and the message it must lead to. The part is given as bytes rather than as cells,
// so that headers, sizes and the order of records can be wrong too.
struct DamageCase {
  const char* name;
  std::string part;
  std::string error;  // Start of the expected message; "open: " when opening fails.
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedSheetTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedSheetTest, FailsCleanly) {
  const Streamed got = stream_all(GetParam().part, make_data());
  // rfind with position 0 matches only at the start of the message, so the expected text can leave
  // out details that follow it. An empty expected text would match anything, so each case has to
  // name one. Cells delivered before the error are not compared.
  EXPECT_EQ(got.error.rfind(GetParam().error, 0), 0u) << got.error;
}

// The start of a part up to where cells begin, with no end records. Damaged bytes placed after it
// are the last of the part; end records behind them could be taken for the rest of the broken
// record and hide the damage.
std::string begin_to_data() {
  return RecordWriter()
      .record(record::kBeginSheet)
      .record(record::kSheetDimension, dimension(0, 9, 0, 4))
      .record(record::kBeginSheetData)
      .bytes();
}

// For cases where the record framing itself is broken or the part stops early; worksheet() serves
// those where only a record's content is wrong.
std::string with_cells(const RecordWriter& cells) { return begin_to_data() + cells.bytes(); }

// Limits are tried just past the edge where possible: string index 2 with a table of two, and
// error code 0x2C after the last known 0x2B. In types and sizes a set high bit says that another
// byte follows, so 0x85 alone is cut short, while a third type byte or a fifth size byte is too
// long. A record to be skipped may claim any size and fails only when the part runs out, but a
// string record of 17 MiB is refused for its size. A dimension record that is too short is not an
// error itself; opening fails on the missing sheet data.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedSheetTest,
    ::testing::Values(
        DamageCase{"UnknownErrorCode", worksheet(one(record::kCellError, Payload().cell(0).u8(0x99))),
                   "unknown cell error code 0x99"},
        DamageCase{"UnknownFormulaErrorCode",
                   worksheet(one(record::kFormulaError, Payload().cell(0).u8(0x2C).u16(0).u32(0).u32(0))),
                   "unknown cell error code 0x2C"},
        DamageCase{"FormulaErrorWithoutCode", worksheet(one(record::kFormulaError, Payload().cell(0))),
                   "Record field runs past"},
        DamageCase{"SharedStringPastTable",
                   worksheet(one(record::kCellSharedString, Payload().cell(0).u32(2))),
                   "shared string index 2 past the table of 2"},
        DamageCase{"CellRecordTooShort", worksheet(one(record::kCellBool, Payload().u32(0).u16(0))),
                   "Record field runs past"},
        DamageCase{"ValueMissing", worksheet(one(record::kCellReal, Payload().cell(0).u32(0))),
                   "Record field runs past"},
        DamageCase{"StringLongerThanRecord",
                   worksheet(one(record::kCellString, Payload().cell(0).u32(10).u16('a'))),
                   "String runs past"},
        DamageCase{"HugeStringLength",
                   worksheet(one(record::kCellString, Payload().cell(0).u32(0xFFFFFFFF).u16('a'))),
                   "String runs past"},
        DamageCase{"SizePastThePart",
                   with_cells(std::move(RecordWriter().record_with_size(record::kCellReal, 100, "12345678"))),
                   "Record cut short"},
        DamageCase{"SkippedRecordPastThePart",
                   with_cells(std::move(RecordWriter().record_with_size(500, 1'000'000, "1234"))),
                   "Record cut short"},
        DamageCase{"CellRecordTooLargeToHold",
                   with_cells(std::move(RecordWriter().record_with_size(record::kCellString, 17u << 20, ""))),
                   "Record too large"},
        DamageCase{"HeaderCutShort", with_cells(std::move(RecordWriter().raw("\x85"))), "Record header cut short"},
        DamageCase{"SizeCutShort", with_cells(std::move(RecordWriter().raw("\x05\x88"))),
                   "Record header cut short"},
        DamageCase{"TypeTooLong", with_cells(std::move(RecordWriter().raw("\x81\x81\x01\x00"))),
                   "Record type longer"},
        DamageCase{"SizeTooLong", with_cells(std::move(RecordWriter().raw("\x05\x81\x81\x81\x81\x01"))),
                   "Record size longer"},
        DamageCase{"NoEndOfSheetData", with_cells(one(record::kCellBool, Payload().cell(0).u8(1))),
                   "the worksheet ends inside its sheet data"},
        DamageCase{"NotAWorksheet",
                   RecordWriter()
                       .record(427)  // A chart sheet's first record.
                       .record(record::kSheetDimension, dimension(0, 0, 0, 0))
                       .record(record::kBeginSheetData)
                       .record(record::kEndSheetData)
                       .bytes(),
                   "open: the sheet's part is not a worksheet"},
        DamageCase{"EmptyPart", "", "open: the sheet's part is not a worksheet"},
        DamageCase{"EndsBeforeDimension", RecordWriter().record(record::kBeginSheet).record(133).bytes(),
                   "open: the worksheet has no sheet data"},
        DamageCase{"EndsBeforeSheetData",
                   RecordWriter()
                       .record(record::kBeginSheet)
                       .record(record::kSheetDimension, dimension(0, 0, 0, 0))
                       .bytes(),
                   "open: the worksheet has no sheet data"},
        DamageCase{"DimensionTooShortThenNoSheetData",
                   RecordWriter().record(record::kBeginSheet).record(record::kSheetDimension, Payload().u32(0)).bytes(),
                   "open: the worksheet has no sheet data"},
        DamageCase{"DimensionRecordCutShort",
                   RecordWriter().record(record::kBeginSheet).record_with_size(record::kSheetDimension, 16, "1234").bytes(),
                   "open: Record cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gridpack::xlsb
