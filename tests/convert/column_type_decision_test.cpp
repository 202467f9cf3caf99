/*
 * Checks how a column's output type is chosen from its cells, first for the bare decision and then
 * for the survey that applies it to several columns. Small builders make one cell value of each
 * kind, and a case table pairs lists of them with an expected type. The parameterized test ORs the
 * facts of each cell into one value and decides from that union alone. The survey tests feed cells
 * by row and column, fix the types, and check which later cell changes one. They then check how
 * errors are counted and worded once types are fixed.
 */
#include "convert/column_type_decision.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "convert/column_type_survey.hpp"
#include "support/row_name.hpp"

namespace gridpack {
namespace {

CellValue plain(double v) {
  CellValue value;
  value.kind = CellKind::floating;
  value.number = v;
  return value;
}

CellValue whole(std::int64_t v) {
  CellValue value;
  value.kind = CellKind::integer;
  value.integer = v;
  return value;
}

CellValue dated(double v) {
  CellValue value = plain(v);
  value.kind = CellKind::date_time;
  return value;
}

// The flag matters below serial 1: in the 1900 system timed(0.5) alone gives time64_us, while
// dated(0.5) names no date and gives text.
CellValue timed(double v) {
  CellValue value = dated(v);
  value.time_only = true;
  return value;
}

// Keeps the date_time kind and differs from dated only by the flag, which makes the value count as
// a plain number. So elapsed(2) beside whole(3) gives int64, where a dated cell beside a whole
// number gives text.
CellValue elapsed(double v) {
  CellValue value = dated(v);
  value.is_duration = true;
  return value;
}

CellValue text(std::string t, CellKind kind = CellKind::text) {
  CellValue value;
  value.kind = kind;
  value.text = std::move(t);
  return value;
}

CellValue iso(std::string t) { return text(std::move(t), CellKind::iso_date_time); }

// Puts the characters in the shared field and leaves text empty, so the decision has to look at
// the field that belongs to the kind. An empty shared text must count as no value, just as an
// empty inline one does.
CellValue shared(std::string_view t) {
  CellValue value;
  value.kind = CellKind::shared_text;
  value.shared = t;
  return value;
}

CellValue flag(bool b) {
  CellValue value;
  value.kind = CellKind::boolean;
  value.boolean = b;
  return value;
}

CellValue error(CellErrorKind kind = CellErrorKind::na) {
  CellValue value;
  value.kind = CellKind::error;
  value.error = kind;
  return value;
}

CellValue empty() { return CellValue{}; }

// A number as the .xlsx reader delivers it: its stored digits, read by
// whoever needs the value; the double beside them is not set (here: a
// stale one that must not count).
CellValue digits(std::string_view stored, CellKind kind = CellKind::floating) {
  CellValue value;
  value.kind = kind;
  // Reading this instead of the digits would show in the results: digits("42") would look
  // fractional and turn int64 into float64, and dated_digits("45000") would fall below serial 1
  // and turn date32 into text.
  value.number = 0.5;
  value.number_text = stored;
  return value;
}

CellValue dated_digits(std::string_view stored) { return digits(stored, CellKind::date_time); }

CellValue timed_digits(std::string_view stored) {
  CellValue value = dated_digits(stored);
  value.time_only = true;
  return value;
}

// One row of the table: the cells of a single column, in order, and the type they must lead to.
// The date system defaults to 1900, so only the 1904 rows spell out the last field.
struct ColumnCase {
  std::string name;
  std::vector<CellValue> cells;
  ColumnType expected;
  bool date1904 = false;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// instead of a dump of the struct's bytes.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

// 9007199254740992, the bound up to which a double holds every whole number. The digits
// 9007199254740993 lie halfway to the next double and round to even, back onto the bound, so they
// stay int64; 9007199254740994 is a double of its own and gives float64. An integer cell is not
// rounded, so 2^53 + 1 is already past.
constexpr double k2p53 = 0x1p53;

// Boundary serials come in pairs around each rule. In the 1900 system 59 is 28 February and 61 is
// 1 March, while 60 stands for a 29 February that year never had; 2958465 is the last day of 9999.
// The 1904 rows repeat some cells to show the system decides: timed(0.5) with timed(1.5) is text
// in 1900 but timestamp_us in 1904, where day 0 is a date.
std::vector<ColumnCase> column_cases() {
  using T = ColumnType;
  return {
      // No value at all stays text.
      {"no cells", {}, T::text},
      {"empty cells and empty texts", {empty(), text(""), shared("")}, T::text},
      {"errors only", {error(), error(CellErrorKind::div0)}, T::text},
      // Booleans.
      {"booleans", {flag(true), flag(false)}, T::boolean},
      {"booleans among empties and errors", {empty(), flag(true), error(), text("")}, T::boolean},
      {"boolean among numbers", {whole(1), flag(true), whole(0)}, T::text},
      // Plain numbers.
      {"integers", {whole(1), plain(-7), plain(0)}, T::int64},
      {"negative zero is integral", {plain(-0.0), whole(3)}, T::int64},
      {"2^53 is still int64", {plain(k2p53), plain(-k2p53)}, T::int64},
      {"integer kind past 2^53", {whole((std::int64_t{1} << 53) + 1)}, T::float64},
      {"float past 2^53", {plain(k2p53 * 2)}, T::float64},
      {"a fraction makes double", {whole(1), whole(2), plain(2.5)}, T::float64},
      {"not a number is double", {plain(std::nan(""))}, T::float64},
      {"durations are plain numbers", {elapsed(1.5), whole(2)}, T::float64},
      {"whole durations are int64", {elapsed(2), whole(3)}, T::int64},
      {"a text among numbers", {whole(1), text("n/a")}, T::text},
      {"a number-looking text stays text", {text("00123"), text("42")}, T::text},
      {"numbers with errors and empties", {whole(1), error(), empty(), text("")}, T::int64},
      // Numbers kept as their stored digits.
      {"stored integer digits", {digits("42"), digits("-7"), digits("1E3")}, T::int64},
      {"stored digits with a fraction", {digits("42"), digits("0.1")}, T::float64},
      {"stored digits rounding to 2^53", {digits("9007199254740993")}, T::int64},
      {"stored digits past 2^53", {digits("9007199254740994")}, T::float64},
      {"stored whole-day serials", {dated_digits("45000"), dated_digits("61")}, T::date32},
      {"stored serial with a time", {dated_digits("45000"), dated_digits("45000.25")}, T::timestamp_us},
      {"stored serial 60", {dated_digits("60")}, T::text},
      {"stored times of day", {timed_digits("0"), timed_digits("0.75")}, T::time64_us},
      {"stored digits with doubles", {digits("3"), plain(4), whole(5)}, T::int64},
      // Dates and times, 1900 system.
      {"whole-day serials", {dated(1), dated(59), dated(61), dated(45000)}, T::date32},
      {"serials with a time", {dated(45000), dated(45000.25)}, T::timestamp_us},
      {"serial 60 names no date", {dated(59), dated(60)}, T::text},
      {"negative serial", {dated(45000), dated(-1)}, T::text},
      {"year past 9999", {dated(2958465), dated(2958466)}, T::text},
      {"last day of 9999", {dated(2958465.5)}, T::timestamp_us},
      {"below 1 in the 1900 system", {dated(0.5), dated(45000)}, T::text},
      {"zero in the 1900 system", {dated(0)}, T::text},
      {"times of day in a time format", {timed(0), timed(0.5), timed(0.999)}, T::time64_us},
      {"a time past one day: the times below 1 name no date", {timed(0.5), timed(1.5)}, T::text},
      {"a time format with a date format below 1", {timed(0.5), dated(0.25)}, T::text},
      {"a time format with a date format", {timed(0.5), dated(45000)}, T::text},
      {"a time rounding up to day 1 is a date", {timed(0.99999999999)}, T::date32},
      {"date-formatted among plain numbers", {dated(45000), whole(3)}, T::text},
      {"date-formatted with a boolean", {dated(45000), flag(false)}, T::text},
      {"dates with errors and empties", {dated(45000), error(CellErrorKind::ref), empty()}, T::date32},
      // ISO dates.
      {"iso dates", {iso("2024-02-29"), iso("2024-03-01T00:00:00")}, T::date32},
      {"iso date-times", {iso("2024-02-29T12:30:00"), iso("2024-03-01")}, T::timestamp_us},
      {"iso dates with serials", {iso("2024-02-29"), dated(45000)}, T::date32},
      {"iso text that does not parse", {iso("2024-02-30")}, T::text},
      {"iso duration is text", {text("PT1H", CellKind::iso_duration)}, T::text},
      {"a text among dates", {dated(45000), shared("tomorrow")}, T::text},
      // Dates and times, 1904 system.
      {"1904: zero is a date", {dated(0), dated(1)}, T::date32, true},
      {"1904: below 1 with a time", {dated(0.5)}, T::timestamp_us, true},
      {"1904: serial 60 is a date", {dated(60)}, T::date32, true},
      {"1904: negative serial", {dated(-1)}, T::text, true},
      {"1904: times of day", {timed(0.25)}, T::time64_us, true},
      {"1904: a time past one day", {timed(0.5), timed(1.5)}, T::timestamp_us, true},
  };
}

class ColumnTypeOfCells : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnTypeOfCells, IsDecidedFromEveryCell) {
  const ColumnCase& c = GetParam();
  // Starting from no facts also covers the case without cells, which must decide to text.
  CellFacts facts = 0;
  for (const CellValue& cell : c.cells) facts |= cell_facts(cell, c.date1904);
  EXPECT_EQ(decide_column_type(facts), c.expected);
  // Facts only accumulate: the order of the cells never matters.
  CellFacts reversed = 0;
  // The facts are computed afresh for each cell, so this also requires cell_facts to give the same
  // answer when asked again about the same cell.
  for (auto it = c.cells.rbegin(); it != c.cells.rend(); ++it) reversed |= cell_facts(*it, c.date1904);
  EXPECT_EQ(reversed, facts);
}

INSTANTIATE_TEST_SUITE_P(Columns, ColumnTypeOfCells, testing::ValuesIn(column_cases()),
                         test_support::RowName<ColumnCase>());

// The survey fixes types from the cells so far and tells the first cell
// that changes one, then counts errors of the columns that are not text.
TEST(ColumnTypeSurvey, TellsTheCellThatChangesAFixedType) {
  // Columns are given to observe by their sheet index, so this survey covers 2, 3 and 4, which are
  // C, D and E. Column E gets no cell before the types are fixed and so starts out as text.
  ColumnTypeSurvey survey(/*first_col=*/2, /*column_count=*/3, /*date1904=*/false);
  EXPECT_TRUE(survey.observe(1, 2, whole(1)));
  EXPECT_TRUE(survey.observe(1, 3, text("a")));
  survey.fix_types();
  EXPECT_EQ(survey.types(), (std::vector<ColumnType>{ColumnType::int64, ColumnType::text, ColumnType::text}));
  EXPECT_EQ(survey.types_line(), "Column types: 2 text, 1 int64");
  EXPECT_TRUE(survey.observe(2, 2, whole(5)));
  // An error is stored as null whatever the type, so it does not change the int64 column.
  EXPECT_TRUE(survey.observe(2, 2, error()));
  EXPECT_TRUE(survey.observe(2, 3, plain(1.5)));   // Text holds anything.
  // Column E is text only for want of a value, unlike column D, which holds a real text and
  // accepts 1.5 above. Its first value therefore changes the type, to boolean.
  EXPECT_FALSE(survey.observe(7, 4, flag(true)));  // The column had no value.
  EXPECT_EQ(survey.changed_row(), 7u);
  EXPECT_FALSE(survey.final());
  EXPECT_FALSE(survey.observe(9, 2, plain(2.5)));
  // The row follows the latest change, from 7 to 9, and does not stay at the first one.
  EXPECT_EQ(survey.changed_row(), 9u);
  // This error and the one in row 2 come before the final types and must not show in the counts
  // below; otherwise column C would report four errors, the first at C3.
  survey.observe(10, 2, error(CellErrorKind::div0));
  survey.fix_final_types();
  EXPECT_TRUE(survey.final());
  // Column C has seen 1, 5 and 2.5, so the fraction makes it double; the errors add nothing to the
  // choice.
  EXPECT_EQ(survey.types(),
            (std::vector<ColumnType>{ColumnType::float64, ColumnType::text, ColumnType::boolean}));
  EXPECT_EQ(survey.types_line(), "Column types: 1 text, 1 double, 1 boolean");
  // A second pass over the same cells changes nothing and counts anew.
  EXPECT_TRUE(survey.observe(1, 2, whole(1)));
  // Rows count from zero here and from one in the message, so row 4 of column 2 is reported as C5.
  // With row 6 below it makes the two errors expected; the one in column D is left out because
  // that column is text.
  EXPECT_TRUE(survey.observe(4, 2, error(CellErrorKind::ref)));
  EXPECT_TRUE(survey.observe(5, 3, error(CellErrorKind::ref)));  // In a text column.
  EXPECT_TRUE(survey.observe(6, 2, error()));
  EXPECT_TRUE(survey.observe(9, 2, plain(2.5)));
  // Row 7 comes after row 9 here, which is fine because the cells belong to different columns.
  EXPECT_TRUE(survey.observe(7, 4, flag(true)));
  EXPECT_EQ(survey.error_lines({"price", "note", "done"}),
            (std::vector<std::string>{"Column 'price' (C): 2 error cells stored as null (first: C5, Ref)"}));
  EXPECT_EQ(survey.error_counts(), "C=2");
}

TEST(ColumnTypeSurvey, NamesOneErrorCellAndListsEveryType) {
  ColumnTypeSurvey survey(0, 7, false);
  const std::vector<CellValue> cells{text("x"),      whole(1),   plain(0.5), dated(45000),
                                     dated(45000.5), timed(0.5), flag(true)};
  // One cell per column, each leading to a different type, so the summary line must list all
  // seven, in its own fixed order.
  for (std::uint32_t col = 0; col < cells.size(); ++col) survey.observe(1, col, cells[col]);
  survey.observe(3, 6, error(CellErrorKind::value));
  survey.fix_types();
  EXPECT_EQ(survey.types_line(),
            "Column types: 1 text, 1 int64, 1 double, 1 date, 1 timestamp, 1 time, 1 boolean");
  // Only fix_types has run, so an error seen before the types were fixed is still counted at this
  // stage. A single error takes the singular wording, and row 3 of column 6 reads as G4.
  EXPECT_EQ(survey.error_lines({"a", "b", "c", "d", "e", "f", "g"}),
            (std::vector<std::string>{"Column 'g' (G): 1 error cell stored as null (first: G4, Value)"}));
  EXPECT_EQ(survey.error_counts(), "G=1");
}

}  // namespace
}  // namespace gridpack
