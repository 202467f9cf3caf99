// The status line's text: counts, clock times, the estimate and the line
// itself, including the cases at its edges (nothing read yet, all read,
// hours, figures too wide for the terminal).
#include "cli/status_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace gridpack::cli {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

// The counts sit where the grouping changes: 999 has no comma, 1000 is the first with one, and
// 1234567 the first with two. The largest 64-bit value has 20 digits, so its leading group holds
// two of them and six commas follow, 26 characters in all.
TEST(StatusText, GroupsDigitsInThrees) {
  const struct {
    std::uint64_t count;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {86000, "86,000"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(grouped_count(c.count), c.text) << c.count;
}

// Minutes are padded to two digits only once hours stand before them: 3723 s is 3600 + 120 + 3,
// hence "1:02:03", while 60 s is plain "1:00". Hours do not roll over into days, so 100 hours stay
// "100".
TEST(StatusText, ClockTimesInWholeSeconds) {
  const struct {
    milliseconds duration;
    const char* text;
  } cases[] = {
      {milliseconds{0}, "0:00"},
      {milliseconds{999}, "0:00"},          // Whole seconds, rounded down.
      {seconds{7}, "0:07"},
      {seconds{59}, "0:59"},
      {seconds{60}, "1:00"},
      {seconds{3599}, "59:59"},
      {seconds{3600}, "1:00:00"},           // From an hour on, hours first.
      {seconds{3723}, "1:02:03"},
      {hours{100} + seconds{5}, "100:00:05"},
      {milliseconds{-5}, "0:00"},           // A clock never shows less than nothing.
  };
  for (const auto& c : cases) EXPECT_EQ(clock_time(c.duration), c.text) << c.duration.count();
}

TEST(StatusText, EstimatesTheTimeLeftAtThePaceSoFar) {
  const struct {
    const char* name;
    std::uint64_t read;
    std::uint64_t total;
    milliseconds spent;
    // nullopt means there is no pace to reckon with; zero means that all has been read. The
    // comparison below keeps the two apart.
    std::optional<milliseconds> left;
  } cases[] = {
      {"nothing read: no pace", 0, 1000, seconds{5}, std::nullopt},
      {"no time spent: no pace", 10, 1000, milliseconds{0}, std::nullopt},
      {"half in ten seconds", 500, 1000, seconds{10}, seconds{10}},
      {"a quarter in one second", 25, 100, seconds{1}, seconds{3}},
      {"all read", 1000, 1000, seconds{10}, milliseconds{0}},
      // Bytes times milliseconds past 64 bits must not wrap around.
      {"huge part read for long", std::uint64_t{1} << 40, std::uint64_t{1} << 41, hours{1000},
       hours{1000}},
  };
  for (const auto& c : cases) EXPECT_EQ(estimate_time_left(c.read, c.total, c.spent), c.left) << c.name;
}

// Read, total and rows share one type, so swapped arguments would compile and show up only as
// wrong text.
StatusFigures figures(std::uint64_t read, std::uint64_t total, std::uint64_t rows, milliseconds elapsed,
                      std::optional<milliseconds> left) {
  StatusFigures f;
  f.sheet_bytes_read = read;
  f.sheet_bytes_total = total;
  f.rows = rows;
  f.elapsed = elapsed;
  f.left = left;
  return f;
}

// The total tells an opening workbook from an open sheet: with 0 the line is "Opening workbook",
// with 5000 and nothing read it is "Converting   0%". The share is padded to three places, so the
// text after it does not shift between 9% and 100%. In the huge case, 2^62 × 100 in plain 64-bit
// arithmetic would wrap to exactly 0 and show 0%.
TEST(StatusText, Lines) {
  const struct {
    const char* name;
    StatusFigures figures;
    std::size_t max_width;
    const char* text;
  } cases[] = {
      {"the workbook still opening", figures(0, 0, 0, seconds{2}, std::nullopt), 79,
       "Opening workbook  0:02 elapsed"},
      {"the sheet open, nothing read yet", figures(0, 5000, 0, seconds{1}, std::nullopt), 79,
       "Converting   0%  0 rows  0:01 elapsed  -:-- left"},
      {"under way", figures(43, 100, 86000, seconds{7}, seconds{9}), 79,
       "Converting  43%  86,000 rows  0:07 elapsed  0:09 left"},
      {"the share rounds down: 100% only at the end", figures(999, 1000, 5, seconds{1}, seconds{0}), 79,
       "Converting  99%  5 rows  0:01 elapsed  0:00 left"},
      {"all read", figures(1000, 1000, 200000, seconds{4}, milliseconds{0}), 79,
       "Converting 100%  200,000 rows  0:04 elapsed  0:00 left"},
      {"more read than the part holds still shows 100%", figures(1001, 1000, 1, seconds{1}, seconds{0}),
       79, "Converting 100%  1 rows  0:01 elapsed  0:00 left"},
      {"hours", figures(1, 3, 12345678, seconds{3723}, seconds{7446}), 79,
       "Converting  33%  12,345,678 rows  1:02:03 elapsed  2:04:06 left"},
      {"a huge part", figures(std::uint64_t{1} << 62, std::uint64_t{1} << 63, 1, seconds{1}, seconds{1}), 79,
       "Converting  50%  1 rows  0:01 elapsed  0:01 left"},
      {"cut to a narrow terminal", figures(43, 100, 86000, seconds{7}, seconds{9}), 29,
       "Converting  43%  86,000 rows "},
      {"the widest figures still fit in 80 columns",
       figures(1, 1, std::numeric_limits<std::uint64_t>::max(), hours{99999}, hours{99999}), 79,
       "Converting 100%  18,446,744,073,709,551,615 rows  99999:00:00 elapsed  99999:00"},
  };
  for (const auto& c : cases) {
    const std::string text = status_text(c.figures, c.max_width);
    EXPECT_EQ(text, c.text) << c.name;
    // The cut is by count and trims nothing: at 29 the space after "rows" stays as the last
    // character. The widest figures come to 87 characters uncut, so 79 drops ":00 left" from the
    // end.
    EXPECT_LE(text.size(), c.max_width) << c.name;
  }
}

}  // namespace
}  // namespace gridpack::cli
