// A console for status-line tests: records every write in order, and plays
// them on a model of one terminal screen that both streams show in (carriage
// return, line feed, ESC[K and printable ASCII; a character in the last
// column wraps at once, as the strictest terminals do), so a test can look
// at what a user would see.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/status_line.hpp"

namespace gridpack::test_support {

struct Write {
  bool to_stdout;
  std::string text;
};

class FakeTerminal final : public cli::ConsoleOutput {
 public:
  explicit FakeTerminal(std::optional<std::size_t> width = 80) : width_(width) {}

  void write_stdout(std::string_view text) override { record(true, text); }
  void write_stderr(std::string_view text) override { record(false, text); }
  std::optional<std::size_t> stderr_width() override {
    const std::lock_guard lock(mutex_);
    return width_;
  }

  void set_width(std::optional<std::size_t> width) {
    const std::lock_guard lock(mutex_);
    width_ = width;
  }

  std::vector<Write> writes() const {
    const std::lock_guard lock(mutex_);
    return writes_;
  }

  // The screen's lines, trailing spaces removed; the cursor's line is last.
  std::vector<std::string> screen() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (std::string line : lines_) {
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    return lines;
  }

  // Whether a line ever wrapped because text reached the last column.
  bool wrapped() const {
    const std::lock_guard lock(mutex_);
    return wrapped_;
  }

 private:
  void record(bool to_stdout, std::string_view text) {
    const std::lock_guard lock(mutex_);
    writes_.push_back({to_stdout, std::string(text)});
    play(text);
  }

  void play(std::string_view text) {
    const std::size_t columns = width_.value_or(80);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      std::string& line = lines_.back();
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        lines_.emplace_back();
        column_ = 0;
      } else if (text.substr(i, 3) == "\x1b[K") {
        if (line.size() > column_) line.resize(column_);
        i += 2;
      } else {
        if (line.size() <= column_) line.resize(column_ + 1, ' ');
        line[column_++] = c;
        if (column_ >= columns) {
          wrapped_ = true;
          lines_.emplace_back();
          column_ = 0;
        }
      }
    }
  }

  mutable std::mutex mutex_;
  std::optional<std::size_t> width_;
  std::vector<Write> writes_;
  std::vector<std::string> lines_{std::string()};
  std::size_t column_ = 0;
  bool wrapped_ = false;
};

}  // namespace gridpack::test_support
