// The one status line a conversion keeps at the bottom of a terminal, on
// standard error, and the whole lines printed around it.
//
// The line is redrawn in place (a carriage return, the text, and what
// erases the rest of the previous text) at most once per redraw interval.
// Every whole line printed while it shows goes through here: the status
// line is erased first, the line printed, and the status line drawn again
// after it, all under one lock that the drawing takes too, so that no
// output ever lands in the middle of the status line. Once closed, the line
// is erased and stays so; lines printed afterwards go straight through.
//
// Two ways to erase: with escapes, "\r" and ESC[K (erase to the end of the
// line); plain (TERM=dumb, NO_COLOR and the like), "\r", spaces over the
// text and "\r" again. Either way the text never reaches the terminal's
// last column, so it never wraps as drawn.
//
// A terminal made narrower than the text drawn rewraps it onto several rows
// and leaves the cursor after its last character. With escapes, erasing or
// drawing over it first goes up the rows above (ESC[nA, n from the text's
// length and the width now) and then erases to the end of the screen
// (ESC[J), so no copy of the old text is left. Plain, only the cursor's row
// can be reached: it is overwritten with spaces up to the width now, and the
// rows above keep the start of the old text. A terminal that cuts lines
// instead of rewrapping them (xterm) has no rows above: there the climb
// clears the lines printed just above the status line.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cli/status_text.hpp"
#include "convert/conversion_progress.hpp"

namespace gridpack::cli {

// Where the status line and the lines around it go: the console, or a fake
// one in tests. Each write is one whole piece of text.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  virtual void write_stdout(std::string_view text) = 0;
  virtual void write_stderr(std::string_view text) = 0;
  // The width of the terminal standard error shows in; nullopt when unknown.
  virtual std::optional<std::size_t> stderr_width() = 0;
};

struct StatusLineOptions {
  bool escapes = true;           // Erase with ESC[K, else by overwriting with spaces.
  bool stdout_on_terminal = true;  // Standard output shows on the terminal too.
};

class StatusLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Redraws closer together than this are skipped.
  static constexpr std::chrono::milliseconds kRedrawInterval{100};
  // The widest text drawn when the terminal does not say how wide it is.
  static constexpr std::size_t kDefaultMaxWidth = 79;

  // Times are taken from `clock`; the conversion is taken to begin at the
  // first reading. `output` must outlive the line.
  StatusLine(ConsoleOutput& output, StatusLineOptions options, Clock clock);

  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Draws the line for `progress` unless the last drawing is less than the
  // redraw interval old, or the line is closed. Returns whether it drew.
  bool update(const ProgressSnapshot& progress);

  // Print one whole line (with its line ending) around the status line.
  void print_stdout(std::string_view line);
  void print_stderr(std::string_view line);

  // Erases the line; nothing is drawn from now on.
  void close();

  // What erases any text this line draws, from anywhere on it: for a
  // writer that cannot take the lock (an interrupt handler).
  std::string erase_text();

 private:
  // REQUIRES: mutex_ is held (for all below). What erases the text shown,
  // what draws `text` over `covered` (the text shown, or empty when the
  // cursor is at the start of a clear row), and the widest text that fits.
  std::string erasing();
  std::string drawing(const std::string& text, const std::string& covered);
  std::size_t max_width();
  // How many rows above the cursor `shown`, drawn from the start of a row,
  // begins at the terminal's width now: 0 unless it was narrowed since.
  std::size_t rows_above(const std::string& shown);
  // "\r", and the climb of `rows_up` rows to the text's first row.
  static std::string to_first_row(std::size_t rows_up);

  ConsoleOutput* output_;
  const StatusLineOptions options_;
  const Clock clock_;
  const std::chrono::steady_clock::time_point started_;

  std::mutex mutex_;
  std::string shown_;  // The text on the terminal now; empty when none is.
  // What it shows, to draw it again below a line printed: cut anew when the
  // terminal's width has changed since.
  StatusFigures figures_;
  std::optional<std::chrono::steady_clock::time_point> last_drawn_;
  // When reading the sheet part began, for the pace of the estimate; reset
  // when the part is read again from its start.
  std::optional<std::chrono::steady_clock::time_point> sheet_started_;
  std::uint64_t sheet_bytes_at_start_ = 0;
  std::uint64_t last_bytes_read_ = 0;
  bool closed_ = false;
};

}  // namespace gridpack::cli
