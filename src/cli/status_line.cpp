#include "cli/status_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "cli/status_text.hpp"

namespace gridpack::cli {
namespace {

constexpr std::string_view kEraseToEnd = "\x1b[K";
constexpr std::string_view kEraseBelow = "\x1b[J";  // To the end of the line and every line below.

milliseconds whole_milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration_cast<milliseconds>(duration);
}

}  // namespace

StatusLine::StatusLine(ConsoleOutput& output, StatusLineOptions options, Clock clock)
    : output_(&output), options_(options), clock_(std::move(clock)), started_(clock_()) {}

bool StatusLine::update(const ProgressSnapshot& progress) {
  const std::lock_guard lock(mutex_);
  if (closed_) return false;
  const auto now = clock_();
  if (last_drawn_ && now - *last_drawn_ < kRedrawInterval) return false;
  last_drawn_ = now;

  StatusFigures figures;
  figures.sheet_bytes_read = progress.sheet_bytes_read;
  figures.sheet_bytes_total = progress.sheet_bytes_total;
  figures.rows = progress.rows;
  figures.elapsed = whole_milliseconds(now - started_);
  if (progress.sheet_bytes_total > 0) {
    // The pace is taken from the bytes read since the part was first seen
    // (a conversion that starts the part over starts the pace over), so
    // that the time the workbook took to open does not slow it down.
    if (!sheet_started_ || progress.sheet_bytes_read < last_bytes_read_) {
      sheet_started_ = now;
      sheet_bytes_at_start_ = progress.sheet_bytes_read;
    }
    last_bytes_read_ = progress.sheet_bytes_read;
    const std::uint64_t total = progress.sheet_bytes_total;
    const std::uint64_t read = std::min(progress.sheet_bytes_read, total);
    if (read >= total) {
      figures.left = milliseconds{0};
    } else {
      figures.left = estimate_time_left(read - sheet_bytes_at_start_, total - sheet_bytes_at_start_,
                                        whole_milliseconds(now - *sheet_started_));
    }
  }

  std::string text = status_text(figures, max_width());
  figures_ = figures;
  if (text == shown_) return false;
  output_->write_stderr(drawing(text, shown_));
  shown_ = std::move(text);
  return true;
}

void StatusLine::print_stdout(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (shown_.empty() || !options_.stdout_on_terminal) {
    output_->write_stdout(line);
    return;
  }
  output_->write_stderr(erasing());
  output_->write_stdout(line);
  shown_ = status_text(figures_, max_width());
  output_->write_stderr(drawing(shown_, {}));
}

void StatusLine::print_stderr(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (shown_.empty()) {
    output_->write_stderr(line);
    return;
  }
  std::string text = erasing();
  text += line;
  shown_ = status_text(figures_, max_width());
  text += drawing(shown_, {});
  output_->write_stderr(text);
}

void StatusLine::close() {
  const std::lock_guard lock(mutex_);
  if (!shown_.empty()) output_->write_stderr(erasing());
  shown_.clear();
  closed_ = true;
}

std::string StatusLine::erase_text() {
  const std::lock_guard lock(mutex_);
  if (options_.escapes) return "\r" + std::string(kEraseToEnd);
  return "\r" + std::string(max_width(), ' ') + "\r";
}

std::string StatusLine::erasing() {
  if (!options_.escapes) return "\r" + std::string(std::min(shown_.size(), max_width()), ' ') + "\r";
  const std::size_t rows_up = rows_above(shown_);
  return to_first_row(rows_up) + std::string(rows_up > 0 ? kEraseBelow : kEraseToEnd);
}

std::string StatusLine::drawing(const std::string& text, const std::string& covered) {
  if (options_.escapes) {
    const std::size_t rows_up = rows_above(covered);
    return to_first_row(rows_up) + text + std::string(rows_up > 0 ? kEraseBelow : kEraseToEnd);
  }
  std::string out = "\r" + text;
  if (covered.size() > text.size()) {
    // Spaces over what the shorter text leaves of the longer one, on the
    // row the cursor is on; rows a narrower terminal wrapped the longer
    // one onto cannot be reached without escapes.
    const std::size_t end = std::min(covered.size(), max_width());
    if (end > text.size()) out.append(end - text.size(), ' ');
  }
  return out;
}

std::size_t StatusLine::rows_above(const std::string& shown) {
  const std::optional<std::size_t> width = output_->stderr_width();
  if (shown.empty() || !width || *width == 0) return 0;
  return (shown.size() - 1) / *width;
}

std::string StatusLine::to_first_row(std::size_t rows_up) {
  if (rows_up == 0) return "\r";
  return fmt::format("\r\x1b[{}A", rows_up);
}

std::size_t StatusLine::max_width() {
  const std::optional<std::size_t> width = output_->stderr_width();
  // The last column is left alone: a character written there makes some
  // terminals wrap at once.
  if (width && *width > 0) return *width - 1;
  return kDefaultMaxWidth;
}

}  // namespace gridpack::cli
