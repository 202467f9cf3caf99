// Date-time serials and ISO 8601 date texts read as days and microseconds
// since 1970-01-01T00:00. The expected values were worked out with Python's
// datetime when the cases were written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "workbook/excel_serial.hpp"

namespace gridpack {
namespace {

constexpr std::int64_t kMicrosPerMilli = 1'000;
// Serial 45,296 in the 1900 system and 43,834 in the 1904 system both name this day: 45,296 -
// 25,569 = 43,834 - 24,107 = 19,727.
constexpr std::int64_t kDay2024_01_05 = 19'727;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One serial in one date system with the results expected for it. The two optionals allow three
// kinds of row: both set for a whole day, only micros for a day with a time, and neither for a
// serial that names no date. Days without micros would contradict the test's own check.
struct SerialCase {
  const char* name;
  double serial;
  bool date1904;
  // Days since 1970-01-01 of the date, when the serial is a whole day.
  std::optional<std::int32_t> days;
  // Microseconds since 1970-01-01T00:00, when the serial names a date.
  std::optional<std::int64_t> micros;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of SerialCase;
// failures then show the row's name in place of its raw bytes.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }

class ExcelSerial : public testing::TestWithParam<SerialCase> {};

// Runs each row through both conversions and both predicates. The predicates have no expected
// values of their own: each must say yes exactly when its conversion gives a value, so the two
// cannot drift apart unnoticed.
TEST_P(ExcelSerial, GivesDaysAndMicrosOrNone) {
  const SerialCase& c = GetParam();
  EXPECT_EQ(excel_serial_date_days(c.serial, c.date1904), c.days);
  EXPECT_EQ(excel_serial_timestamp_micros(c.serial, c.date1904), c.micros);
  EXPECT_EQ(is_date_serial(c.serial, c.date1904), c.micros.has_value());
  EXPECT_EQ(is_whole_day_serial(c.serial, c.date1904), c.days.has_value());
  // A whole day's DATE and TIMESTAMP name the same instant.
  if (c.days) {
    EXPECT_EQ(c.micros, std::int64_t{*c.days} * kMicrosPerDay);
  }
}

// Microseconds since 1970 of a time on a given day, counted forward from that day's midnight even
// before 1970: at_day(-25'509, 43'200'000) is noon of 1900-02-28, not of the day before.
std::int64_t at_day(std::int64_t days, std::int64_t millis_of_day) {
  return days * kMicrosPerDay + millis_of_day * kMicrosPerMilli;
}

// In the 1900 system serials 1 to 59 map to serial - 25,568 and those from 61 on to serial -
// 25,569, because 60 stands for a February 29 that 1900 did not have. The 1904 system has no such
// gap: days are serial - 24,107 throughout, and 0 is a valid day. Rounding to the millisecond
// comes before the checks: 45,295.9999999999 lies under 0.01 ms from midnight and becomes a whole
// day, while 59.9999999999 rounds into the false day and gives nothing. Row names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExcelSerial,
    testing::Values(
        SerialCase{"first_day_1900", 1, false, -25'567, at_day(-25'567, 0)},
        SerialCase{"feb_28_1900", 59, false, -25'509, at_day(-25'509, 0)},
        SerialCase{"noon_feb_28_1900", 59.5, false, std::nullopt, at_day(-25'509, 43'200'000)},
        SerialCase{"false_leap_day", 60, false, std::nullopt, std::nullopt},
        SerialCase{"noon_of_false_leap_day", 60.5, false, std::nullopt, std::nullopt},
        SerialCase{"rounds_into_false_leap_day", 59.9999999999, false, std::nullopt, std::nullopt},
        SerialCase{"mar_1_1900", 61, false, -25'508, at_day(-25'508, 0)},
        SerialCase{"epoch_1970", 25'569, false, 0, 0},
        SerialCase{"jan_5_2024", 45'296, false, kDay2024_01_05, at_day(kDay2024_01_05, 0)},
        SerialCase{"noon_jan_5_2024", 45'296.5, false, std::nullopt, at_day(kDay2024_01_05, 43'200'000)},
        SerialCase{"rounded_to_millisecond", 45'296.1234567, false, std::nullopt,
                   at_day(kDay2024_01_05, 10'666'659)},
        SerialCase{"noise_above_whole_day", 45'296.0000000001, false, kDay2024_01_05, at_day(kDay2024_01_05, 0)},
        SerialCase{"rounds_up_to_next_day", 45'295.9999999999, false, kDay2024_01_05, at_day(kDay2024_01_05, 0)},
        SerialCase{"last_day_9999", 2'958'465, false, 2'932'896, at_day(2'932'896, 0)},
        SerialCase{"last_millisecond_9999", 2'958'465.99999, false, std::nullopt, at_day(2'932'896, 86'399'136)},
        SerialCase{"year_10000", 2'958'466, false, std::nullopt, std::nullopt},
        SerialCase{"zero_1900", 0, false, std::nullopt, std::nullopt},
        SerialCase{"time_only_1900", 0.25, false, std::nullopt, std::nullopt},
        SerialCase{"negative_1900", -1, false, std::nullopt, std::nullopt},
        SerialCase{"huge", 1e300, false, std::nullopt, std::nullopt},
        SerialCase{"nan", kNaN, false, std::nullopt, std::nullopt},
        SerialCase{"infinity", kInf, false, std::nullopt, std::nullopt},
        SerialCase{"first_day_1904", 0, true, -24'107, at_day(-24'107, 0)},
        SerialCase{"morning_first_day_1904", 0.25, true, std::nullopt, at_day(-24'107, 21'600'000)},
        SerialCase{"jan_1_1908_in_1904", 1'461, true, -22'646, at_day(-22'646, 0)},
        SerialCase{"jan_5_2024_in_1904", 43'834, true, kDay2024_01_05, at_day(kDay2024_01_05, 0)},
        SerialCase{"sixty_is_a_day_in_1904", 60, true, -24'047, at_day(-24'047, 0)},
        SerialCase{"negative_1904", -0.5, true, std::nullopt, std::nullopt},
        SerialCase{"minus_one_1904", -1, true, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<SerialCase>& info) { return std::string(info.param.name); });

// A serial counts as a time of day when it lies from 0 up to, but not including, 1 after rounding
// to the millisecond. 0.1234567 * 86,400,000 is 10,666,658.88, so 10,666,659 ms is expected;
// 0.9999999999 rounds to 86,400,000 ms, a full day, and is refused. Negative zero counts as
// midnight. The calls take no date system, since a time alone does not depend on one.
TEST(ExcelSerialTime, TimeOfDayInBothSystems) {
  const struct {
    double serial;
    std::optional<std::int64_t> micros;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.25, std::int64_t{21'600'000} * kMicrosPerMilli},
      {0.75, std::int64_t{64'800'000} * kMicrosPerMilli},
      {0.1234567, std::int64_t{10'666'659} * kMicrosPerMilli},
      {0.999988425925926, std::int64_t{86'399'000} * kMicrosPerMilli},  // 23:59:59
      {0.9999999999, std::nullopt},                                      // Rounds to 24:00.
      {1.0, std::nullopt},
      {1.25, std::nullopt},
      {-0.1, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(excel_serial_time_micros(c.serial), c.micros) << c.serial;
    EXPECT_EQ(is_time_of_day_serial(c.serial), c.micros.has_value()) << c.serial;
  }
}

// Accepted texts need a full YYYY-MM-DD, optionally followed by T and at least hours and minutes.
// 10:20:30 is 37,230 s, added to 19,727 * 86,400 s to give 1,704,450,030 s. A fraction may follow
// a point or a comma and may run past six digits only with zeros, so nothing is rounded away:
// .1234560000 is read and .1234567 refused. A trailing Z changes nothing, while an offset such as
// +02:00 is refused. 2024-02-29 lies 55 days after January 5; 2023 and 1900 have no such day.
TEST(IsoDateTime, ReadsDatesAndDateTimesWithoutZone) {
  const std::int64_t jan5 = kDay2024_01_05 * kMicrosPerDay;
  const struct {
    const char* text;
    std::optional<std::int64_t> micros;
  } cases[] = {
      {"2024-01-05", jan5},
      {"2024-01-05T00:00:00", jan5},
      {"2024-01-05T10:20:30", 1'704'450'030'000'000},
      {"2024-01-05T10:20", 1'704'450'000'000'000},
      {"2024-01-05T10:20:30.123456", 1'704'450'030'123'456},
      {"2024-01-05T10:20:30,5", 1'704'450'030'500'000},
      {"2024-01-05T10:20:30.1234560000", 1'704'450'030'123'456},
      {"2024-01-05T10:20:30Z", 1'704'450'030'000'000},
      {"2024-01-05T12:00:00.000Z", jan5 + std::int64_t{43'200} * 1'000'000},
      {"1970-01-01", 0},
      {"1900-03-01T12:00:00", -2'203'848'000'000'000},
      {"0001-01-01", -62'135'596'800'000'000},
      {"9999-12-31T23:59:59.999999", 253'402'300'799'999'999},
      {"2024-02-29", (kDay2024_01_05 + 55) * kMicrosPerDay},
      // Not a point in time this reading keeps exactly, or not of the form.
      {"2023-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-01-00", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"2024-01-05T24:00:00", std::nullopt},
      {"2024-01-05T10:60", std::nullopt},
      {"2024-01-05T10:20:60", std::nullopt},
      {"2024-01-05T10:20:30.1234567", std::nullopt},
      {"2024-01-05T10:20:30.", std::nullopt},
      {"2024-01-05T10:20:30+02:00", std::nullopt},
      {"2024-01-05 10:20:30", std::nullopt},
      {"2024-01-05T", std::nullopt},
      {"2024-1-5", std::nullopt},
      {"20240105", std::nullopt},
      {"10:20:30", std::nullopt},
      {"45296", std::nullopt},
      {"", std::nullopt},
  };
  // The rows have no names, so the text itself is printed to tell which one failed.
  for (const auto& c : cases) EXPECT_EQ(iso_date_time_micros(c.text), c.micros) << c.text;
}

}  // namespace
}  // namespace gridpack
