// A console for status-line tests: records every write in order, and plays
// them on a model of one terminal screen that both streams show in (carriage
// return, line feed, ESC[K, ESC[nA, ESC[J and printable ASCII; a character
// in the last column wraps at once, as the strictest terminals do), so a
// test can look at what a user would see.
//
// A change of width rewraps the screen as the terminals that reflow do
// (tmux, VTE, Windows Terminal and others): the rows a text wrapped onto are
// joined again and cut at the new width, and the cursor keeps its place in
// its text; at the end of a text that fills its last row exactly, it stays
// on that row, past its last column, as tmux leaves it.
#pragma once

#include <algorithm>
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

  // The window was made wider or narrower: the screen is rewrapped.
  void set_width(std::optional<std::size_t> width) {
    const std::lock_guard lock(mutex_);
    width_ = width;
    reflow(columns());
  }

  std::vector<Write> writes() const {
    const std::lock_guard lock(mutex_);
    return writes_;
  }

  // The screen's rows, trailing spaces removed, down to the cursor's row or
  // the last row written, whichever is lower.
  std::vector<std::string> screen() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const Row& row : rows_) {
      std::string line = row.text;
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
  struct Row {
    std::string text;
    bool continues = false;  // Holds what the row above wrapped onto it.
  };

  std::size_t columns() const { return width_.value_or(80); }

  void record(bool to_stdout, std::string_view text) {
    const std::lock_guard lock(mutex_);
    writes_.push_back({to_stdout, std::string(text)});
    play(text);
  }

  // The count of an escape "ESC [ digits final" at `i`, or nullopt when
  // none with that final letter starts there; `length` gets its length.
  static std::optional<std::size_t> escape(std::string_view text, std::size_t i, char final, std::size_t& length) {
    if (text.substr(i, 2) != "\x1b[") return std::nullopt;
    std::size_t end = i + 2;
    std::size_t count = 0;
    bool digits = false;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
      count = count * 10 + static_cast<std::size_t>(text[end] - '0');
      digits = true;
      ++end;
    }
    if (end >= text.size() || text[end] != final) return std::nullopt;
    length = end + 1 - i;
    return digits ? count : 1;
  }

  void play(std::string_view text) {
    const std::size_t width = columns();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      std::size_t length = 0;
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        next_row(false);
      } else if (escape(text, i, 'K', length)) {
        std::string& line = rows_[row_].text;
        if (line.size() > column_) line.resize(column_);
        i += length - 1;
      } else if (escape(text, i, 'J', length)) {
        std::string& line = rows_[row_].text;
        if (line.size() > column_) line.resize(column_);
        rows_.resize(row_ + 1);
        i += length - 1;
      } else if (const auto up = escape(text, i, 'A', length)) {
        row_ -= std::min(*up, row_);
        i += length - 1;
      } else {
        if (column_ >= width) next_row(true);  // Left past the last column by a rewrap.
        std::string& line = rows_[row_].text;
        if (line.size() <= column_) line.resize(column_ + 1, ' ');
        line[column_++] = c;
        if (column_ >= width) {
          wrapped_ = true;
          next_row(true);
        }
      }
    }
  }

  void next_row(bool continues) {
    ++row_;
    column_ = 0;
    if (row_ == rows_.size()) {
      rows_.push_back({std::string(), continues});
    } else if (continues) {
      rows_[row_].continues = true;
    }
  }

  // Joins each text's rows and cuts it again at `width`; the cursor keeps
  // its offset in its text.
  void reflow(std::size_t width) {
    std::vector<std::string> texts;
    std::size_t cursor_text = 0;
    std::size_t cursor_offset = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (r == 0 || !rows_[r].continues) texts.emplace_back();
      if (r == row_) {
        cursor_text = texts.size() - 1;
        cursor_offset = texts.back().size() + column_;
      }
      std::string row = rows_[r].text;
      // A row another wrapped onto is whole up to the old width.
      if (r + 1 < rows_.size() && rows_[r + 1].continues && row.size() < old_width_) row.resize(old_width_, ' ');
      texts.back() += row;
    }
    rows_.clear();
    for (std::size_t t = 0; t < texts.size(); ++t) {
      const std::string& whole = texts[t];
      const std::size_t first = rows_.size();
      for (std::size_t at = 0; at == 0 || at < whole.size(); at += width) {
        rows_.push_back({whole.substr(at, width), at != 0});
      }
      if (t == cursor_text) {
        const bool at_end_of_full_row = cursor_offset > 0 && cursor_offset % width == 0 &&
                                        cursor_offset >= whole.size();
        row_ = first + (at_end_of_full_row ? cursor_offset / width - 1 : cursor_offset / width);
        column_ = at_end_of_full_row ? width : cursor_offset % width;
        while (row_ >= rows_.size()) rows_.push_back({std::string(), true});
      }
    }
    old_width_ = width;
  }

  mutable std::mutex mutex_;
  std::optional<std::size_t> width_;
  std::size_t old_width_ = width_.value_or(80);  // The width the rows were cut at.
  std::vector<Write> writes_;
  std::vector<Row> rows_{Row{}};
  std::size_t row_ = 0;     // The cursor's row.
  std::size_t column_ = 0;  // Its column; the width when left past the last one.
  bool wrapped_ = false;
};

}  // namespace gridpack::test_support
