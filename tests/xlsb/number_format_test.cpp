/*
 * Checks how number format codes and built-in format ids are sorted into none, date-time or
 * duration, and which date-time formats show a time of day alone. Tables of codes drive the text
 * functions, and loops over ids 0 to 163 drive the built-in ones. The time-only tests also compare
 * the kind from the describe functions with the classify result, so the two ways of asking must
 * agree.
 */
#include "workbook/number_format.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace gridpack {
namespace {

struct CodeCase {
  // A view, not a copy: the cases point at string literals, which outlive the tests.
  std::string_view code;
  DateFormatKind expected;
};

// The quotes keep the empty code visible in a failure message.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << '"' << c.code << '"'; }

class FormatCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FormatCodeTest, Classifies) {
  EXPECT_EQ(classify_format_code(GetParam().code), GetParam().expected) << GetParam().code;
}

constexpr DateFormatKind kNone = DateFormatKind::none;
constexpr DateFormatKind kDate = DateFormatKind::date_time;
constexpr DateFormatKind kDuration = DateFormatKind::duration;

// The e in ##0.0e-0 is an exponent and gives none, while ee is a date. A bracket counts as elapsed
// time only when it repeats one letter: [hh] does, [hm] mixes two and is ignored. A quoted or
// escaped semicolon does not end the first section, so the d in "0\;d" still counts.
INSTANTIATE_TEST_SUITE_P(
    Codes, FormatCodeTest,
    ::testing::Values(
        // Plain numbers and text.
        CodeCase{"General", kNone}, CodeCase{"general", kNone}, CodeCase{"0.00", kNone},
        CodeCase{"#,##0;[Red]-#,##0", kNone}, CodeCase{"0.00E+00", kNone},
        CodeCase{"##0.0e-0", kNone}, CodeCase{"@", kNone}, CodeCase{"0%", kNone},
        CodeCase{"", kNone},
        // Letters that are literals, fills or padding are not dates.
        CodeCase{"0 \"days\"", kNone}, CodeCase{"0\\d", kNone}, CodeCase{"_(* #,##0_)", kNone},
        CodeCase{"*s0", kNone}, CodeCase{"_h0", kNone}, CodeCase{"\"unterminated d", kNone},
        // Brackets holding colours, conditions and locales are ignored.
        CodeCase{"[Red]0.00", kNone}, CodeCase{"[<100]0;[>=100]0.0", kNone},
        CodeCase{"[$-409]0.00", kNone}, CodeCase{"[$USD-409] #,##0", kNone},
        CodeCase{"[Red", kNone},
        // Points in time.
        CodeCase{"yyyy-mm-dd", kDate}, CodeCase{"d/m/yy", kDate}, CodeCase{"h:mm AM/PM", kDate},
        CodeCase{"MMM D, YYYY", kDate}, CodeCase{"[$-409]mmmm d, yyyy;@", kDate},
        CodeCase{"[Blue]hh:mm:ss", kDate}, CodeCase{"mm:ss.0", kDate}, CodeCase{"ee", kDate},
        CodeCase{"General d", kDate},
        // Elapsed time wins over other date letters.
        CodeCase{"[h]:mm:ss", kDuration}, CodeCase{"[hh]:mm", kDuration},
        CodeCase{"[M]:SS", kDuration}, CodeCase{"[ss].00", kDuration},
        CodeCase{"yyyy [h]", kDuration}, CodeCase{"[hm]", kNone},
        // Only the first section decides.
        CodeCase{"0.00;yyyy-mm-dd", kNone}, CodeCase{"0;[h]:mm", kNone},
        CodeCase{"\"a;b\" d", kDate}, CodeCase{"0\\;d", kDate}));

TEST(BuiltinFormatTest, ClassifiesDateTimeAndDurationIds) {
  for (std::uint32_t id = 0; id < 164; ++id) {
    DateFormatKind expected = DateFormatKind::none;
    // Id 46 is left out between 45 and 47 because it is the one duration, set below.
    if ((id >= 14 && id <= 22) || id == 45 || id == 47 || (id >= 27 && id <= 36) ||
        (id >= 50 && id <= 58)) {
      expected = DateFormatKind::date_time;
    }
    if (id == 46) expected = DateFormatKind::duration;
    EXPECT_EQ(classify_builtin_format(id), expected) << id;
  }
  EXPECT_EQ(classify_builtin_format(1000), DateFormatKind::none);
}

struct TimeOnlyCase {
  std::string_view code;
  bool time_only;
};

void PrintTo(const TimeOnlyCase& c, std::ostream* os) { *os << '"' << c.code << '"'; }

class TimeOnlyCodeTest : public ::testing::TestWithParam<TimeOnlyCase> {};

TEST_P(TimeOnlyCodeTest, TellsTimeOfDayFromDates) {
  const DateFormat format = describe_format_code(GetParam().code);
  // Even the cases expecting false must be date_time, so a false time_only cannot come from a code
  // that was not recognised.
  EXPECT_EQ(format.kind, DateFormatKind::date_time) << GetParam().code;
  EXPECT_EQ(format.time_only, GetParam().time_only) << GetParam().code;
  EXPECT_EQ(classify_format_code(GetParam().code), format.kind);
}

// An m is minutes or a month depending on its neighbours: mm:ss has seconds after it and is a
// time, while mm alone and the m in m:h are months. Three letters, as in "mmm ss", stay a month
// even beside seconds.
INSTANTIATE_TEST_SUITE_P(
    Codes, TimeOnlyCodeTest,
    ::testing::Values(
        // Hours, minutes and seconds only.
        TimeOnlyCase{"h:mm", true}, TimeOnlyCase{"hh:mm:ss", true}, TimeOnlyCase{"mm:ss", true},
        TimeOnlyCase{"mm:ss.000", true}, TimeOnlyCase{"h:mm AM/PM", true},
        TimeOnlyCase{"h:mm:ss a/p", true}, TimeOnlyCase{"[$-409]h:mm:ss AM/PM", true},
        TimeOnlyCase{"HH\\hMM", true}, TimeOnlyCase{"h \"h\" m \"min\"", true},
        TimeOnlyCase{"s", true}, TimeOnlyCase{"hh:mm;@", true},
        // Any year, day, era or month makes a date.
        TimeOnlyCase{"yyyy-mm-dd", false}, TimeOnlyCase{"m/d/yy h:mm", false},
        TimeOnlyCase{"dd hh:mm", false}, TimeOnlyCase{"mm", false}, TimeOnlyCase{"mmm ss", false},
        TimeOnlyCase{"m:h", false}, TimeOnlyCase{"ee h:mm", false},
        TimeOnlyCase{"hh:mm:ss dd/mm/yyyy", false}, TimeOnlyCase{"mm-yy", false},
        // AM/PM alone is a time marker, not a time part.
        TimeOnlyCase{"AM/PM", false}));

TEST(BuiltinFormatTest, TellsTimeOnlyIds) {
  for (std::uint32_t id = 0; id < 164; ++id) {
    const DateFormat format = describe_builtin_format(id);
    EXPECT_EQ(format.kind, classify_builtin_format(id)) << id;
    // Narrower than the date_time ids: 14 to 17, 22, 27 to 36 and 50 to 58 must give false, as
    // must the duration 46.
    const bool time_only = (id >= 18 && id <= 21) || id == 45 || id == 47;
    EXPECT_EQ(format.time_only, time_only) << id;
  }
}

}  // namespace
}  // namespace gridpack
