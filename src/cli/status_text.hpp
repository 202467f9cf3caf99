// The text of the status line a conversion shows on a terminal, as pure
// functions of its figures:
//
//   Opening workbook  0:02 elapsed
//   Converting  43%  86,000 rows  0:07 elapsed  0:09 left
//
// The share is of the sheet part's compressed bytes read, rounded down, so
// 100% appears only once all are read; "-:--" stands for a time left that
// cannot be estimated yet. The text is ASCII, one column per byte.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gridpack::cli {

using std::chrono::milliseconds;

struct StatusFigures {
  std::uint64_t sheet_bytes_read = 0;
  std::uint64_t sheet_bytes_total = 0;  // 0 while the workbook opens: no sheet yet.
  std::uint64_t rows = 0;
  milliseconds elapsed{0};              // Since the conversion began.
  std::optional<milliseconds> left;     // The estimate; nullopt when unknown.
};

// `count` in decimal with a comma between groups of three digits: "86,000".
std::string grouped_count(std::uint64_t count);

// Whole seconds as "m:ss" below an hour and "h:mm:ss" from there on.
std::string clock_time(milliseconds duration);

// The time left to read the rest of the part at the pace so far: `read` of
// `total` bytes took `spent`. nullopt when nothing has been read, or no time
// has passed, to take a pace from.
std::optional<milliseconds> estimate_time_left(std::uint64_t read, std::uint64_t total,
                                               milliseconds spent);

// The status line's text, cut to at most `max_width` columns.
std::string status_text(const StatusFigures& figures, std::size_t max_width);

}  // namespace gridpack::cli
