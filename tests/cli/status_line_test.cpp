// The status line against a fake terminal and a clock the test moves: how
// often it redraws, how it draws and erases with and without escapes, that
// lines printed while it shows come out whole with the status line moved
// below them, that it never reaches the terminal's last column, and the
// pace behind its estimate.
#include "cli/status_line.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/fake_terminal.hpp"
#include "support/row_name.hpp"

namespace gridpack::cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test_support::FakeTerminal;
using test_support::Write;

// A clock that moves only when the test says.
struct TestClock {
  std::chrono::steady_clock::time_point now{};
  StatusLine::Clock function() {
    return [this] { return now; };
  }
};

ProgressSnapshot progress(std::uint64_t read, std::uint64_t total = 1000, std::uint64_t rows = 0) {
  return {read, total, rows};
}

StatusLineOptions with_escapes(bool escapes, bool stdout_on_terminal = true) {
  StatusLineOptions options;
  options.escapes = escapes;
  options.stdout_on_terminal = stdout_on_terminal;
  return options;
}

TEST(StatusLine, RedrawsAtMostOncePerInterval) {
  FakeTerminal terminal;
  TestClock clock;
  StatusLine line(terminal, with_escapes(true), clock.function());
  const struct {
    milliseconds at;
    std::uint64_t read;
    bool draws;
  } steps[] = {
      {milliseconds{0}, 0, true},      // The first update draws.
      {milliseconds{50}, 10, false},   // Too soon, however much changed.
      {milliseconds{99}, 20, false},
      {milliseconds{100}, 30, true},   // A whole interval after the last drawing.
      {milliseconds{150}, 40, false},
      {milliseconds{260}, 50, true},
  };
  std::size_t writes = 0;
  for (const auto& step : steps) {
    clock.now = std::chrono::steady_clock::time_point{} + step.at;
    EXPECT_EQ(line.update(progress(step.read)), step.draws) << "at " << step.at.count() << " ms";
    if (step.draws) ++writes;
    EXPECT_EQ(terminal.writes().size(), writes) << "at " << step.at.count() << " ms";
  }
  // Due, but the text would be the same (the elapsed time shows whole
  // seconds): nothing is written.
  clock.now = std::chrono::steady_clock::time_point{} + milliseconds{5000};
  EXPECT_TRUE(line.update(progress(0, 0)));
  clock.now += milliseconds{200};
  EXPECT_FALSE(line.update(progress(0, 0)));
  clock.now += milliseconds{800};
  EXPECT_TRUE(line.update(progress(0, 0)));  // 0:06 now.
  EXPECT_EQ(terminal.writes().size(), writes + 2);
}

TEST(StatusLine, DrawsInPlaceWithEscapes) {
  FakeTerminal terminal;
  TestClock clock;
  StatusLine line(terminal, with_escapes(true), clock.function());
  ASSERT_TRUE(line.update(progress(430, 1000, 86000)));
  clock.now += seconds{1};
  ASSERT_TRUE(line.update(progress(440, 1000, 88000)));
  const std::vector<Write> writes = terminal.writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_FALSE(writes[0].to_stdout);
  EXPECT_EQ(writes[0].text, "\rConverting  43%  86,000 rows  0:00 elapsed  -:-- left\x1b[K");
  EXPECT_EQ(terminal.screen(), std::vector<std::string>{"Converting  44%  88,000 rows  0:01 elapsed  0:56 left"});
}

TEST(StatusLine, PlainDrawingOverwritesWithSpacesAndWritesNoEscape) {
  FakeTerminal terminal;
  TestClock clock;
  StatusLine line(terminal, with_escapes(false), clock.function());
  clock.now += seconds{3};
  ASSERT_TRUE(line.update(progress(430, 1000, 1234567)));  // A long line ...
  clock.now += seconds{1};
  ASSERT_TRUE(line.update(progress(0, 0)));                 // ... then a short one over it.
  line.print_stdout("Processing sheet: Sheet1\n");
  line.print_stderr("Warning: something\n");
  line.close();
  for (const Write& write : terminal.writes()) {
    EXPECT_EQ(write.text.find('\x1b'), std::string::npos) << write.text;
  }
  EXPECT_EQ(terminal.writes()[1].text.find('\r'), 0u);
  EXPECT_EQ(terminal.screen(), (std::vector<std::string>{"Processing sheet: Sheet1", "Warning: something", ""}));
}

// Lines printed while the status line shows end up on the screen whole and
// in order, the status line below the last of them, and nothing of it left
// once it is closed: with and without escapes, on a terminal of known and
// unknown width.
TEST(StatusLine, LinesPrintedAroundItComeOutWholeAndItLeavesNothing) {
  const struct {
    const char* name;
    bool escapes;
    std::optional<std::size_t> width;
  } cases[] = {
      {"escapes, 80 columns", true, 80},
      {"plain, 80 columns", false, 80},
      {"escapes, width unknown", true, std::nullopt},
      {"plain, 30 columns", false, 30},
      {"escapes, 30 columns", true, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(c.width);
    TestClock clock;
    StatusLine line(terminal, with_escapes(c.escapes), clock.function());
    // Lines short enough for the narrowest case, so that only the status
    // line could wrap.
    line.print_stdout("Starting conversion\n");  // Before any drawing.
    line.update(progress(0, 0));
    clock.now += seconds{2};
    line.update(progress(100, 1000, 5000));
    line.print_stdout("Writer: wrote batch 0\n");
    EXPECT_EQ(terminal.screen().back().substr(0, 10), "Converting");
    clock.now += seconds{1};
    line.update(progress(990, 1000, 123456789));
    line.print_stderr("Warning: buffered batches\n");
    EXPECT_EQ(terminal.screen().back().substr(0, 10), "Converting");
    line.print_stdout("Successfully converted\n");
    line.close();
    clock.now += seconds{1};
    EXPECT_FALSE(line.update(progress(1000, 1000)));  // Closed: never drawn again.
    line.print_stdout("after\n");

    EXPECT_EQ(terminal.screen(), (std::vector<std::string>{"Starting conversion", "Writer: wrote batch 0",
                                                           "Warning: buffered batches",
                                                           "Successfully converted", "after", ""}));
    EXPECT_FALSE(terminal.wrapped());
  }
}

TEST(StatusLine, NeverReachesTheLastColumn) {
  for (const bool escapes : {true, false}) {
    FakeTerminal terminal(80);
    TestClock clock;
    StatusLine line(terminal, with_escapes(escapes), clock.function());
    clock.now += std::chrono::hours{99999};
    line.update(progress(1, 3, std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(terminal.screen().back().size(), 79u);
    terminal.set_width(30);  // The window was made narrower.
    clock.now += seconds{1};
    line.update(progress(2, 3, 1));
    terminal.set_width(1);
    clock.now += seconds{1};
    line.update(progress(3, 3, 1));
    line.close();
    EXPECT_FALSE(terminal.wrapped()) << "escapes " << escapes;
  }
}

TEST(StatusLine, StandardOutputElsewhereIsWrittenWithoutTouchingTheLine) {
  FakeTerminal terminal;
  TestClock clock;
  StatusLine line(terminal, with_escapes(true, /*stdout_on_terminal=*/false), clock.function());
  line.update(progress(5));
  const std::size_t before = terminal.writes().size();
  line.print_stdout("Processing sheet: Sheet1\n");
  const std::vector<Write> writes = terminal.writes();
  ASSERT_EQ(writes.size(), before + 1);
  EXPECT_TRUE(writes.back().to_stdout);
  EXPECT_EQ(writes.back().text, "Processing sheet: Sheet1\n");
}

TEST(StatusLine, AWarningIsOneWriteWithTheLineAroundIt) {
  FakeTerminal terminal;
  TestClock clock;
  StatusLine line(terminal, with_escapes(true), clock.function());
  line.update(progress(0, 0));
  line.print_stderr("Warning: w\n");
  const std::vector<Write> writes = terminal.writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].text, "\r\x1b[KWarning: w\n\rOpening workbook  0:00 elapsed\x1b[K");
}

// The pace is taken from the bytes read since the part was first seen, and
// starts over when the part is read again from its start.
TEST(StatusLine, EstimatesFromThePaceOfTheSheet) {
  FakeTerminal terminal;
  TestClock clock;
  StatusLine line(terminal, with_escapes(true), clock.function());
  const struct {
    seconds at;
    ProgressSnapshot progress;
    const char* shown;
  } steps[] = {
      {seconds{0}, progress(0, 0), "Opening workbook  0:00 elapsed"},
      {seconds{2}, progress(100, 1000, 10), "Converting  10%  10 rows  0:02 elapsed  -:-- left"},
      // 450 bytes in 10 s; 450 left.
      {seconds{12}, progress(550, 1000, 60), "Converting  55%  60 rows  0:12 elapsed  0:10 left"},
      // Read again from the start (the extent was measured): a new pace.
      {seconds{13}, progress(50, 1000, 0), "Converting   5%  0 rows  0:13 elapsed  -:-- left"},
      // 250 bytes in 2 s; 700 left.
      {seconds{15}, progress(300, 1000, 30), "Converting  30%  30 rows  0:15 elapsed  0:05 left"},
      {seconds{16}, progress(1000, 1000, 100), "Converting 100%  100 rows  0:16 elapsed  0:00 left"},
  };
  for (const auto& step : steps) {
    clock.now = std::chrono::steady_clock::time_point{} + step.at;
    line.update(step.progress);
    EXPECT_EQ(terminal.screen().back(), step.shown) << "at " << step.at.count() << " s";
  }
}

// The window is narrowed (or widened) while the line shows: the terminal
// rewraps the old text onto several rows of the new width. The next drawing,
// a line printed and the final erasure leave no copy of it with escapes;
// plain, the rows above the cursor's keep the start of the old text, and
// nothing of it is left on the cursor's row.
struct WidthChange {
  const char* name;
  bool escapes;
  std::size_t old_width;
  std::size_t new_width;
  bool redraw_first;  // Redrawn at the new width before a line is printed.
};

const WidthChange kWidthChanges[] = {
    {"escapes, 80 to 30 columns: three rows", true, 80, 30, true},
    {"escapes, 80 to 26 columns: one character on the fourth row", true, 80, 26, true},
    {"escapes, 61 to 20 columns: the last row filled exactly", true, 61, 20, true},
    {"escapes, 61 to 30 columns: two rows filled exactly", true, 61, 30, true},
    {"escapes, 80 to 79 columns: one row filled exactly", true, 80, 79, true},
    {"escapes, 80 to 60 columns: two rows", true, 80, 60, true},
    {"escapes, 40 to 80 columns: wider", true, 40, 80, true},
    {"escapes, 80 to 30 columns, a line printed before any redraw", true, 80, 30, false},
    {"escapes, 61 to 20 columns, a line printed before any redraw", true, 61, 20, false},
    {"plain, 80 to 30 columns: three rows", false, 80, 30, true},
    {"plain, 80 to 26 columns: one character on the fourth row", false, 80, 26, true},
    {"plain, 40 to 80 columns: wider", false, 40, 80, true},
    {"plain, 80 to 30 columns, a line printed before any redraw", false, 80, 30, false},
};

class StatusLineWidthChange : public testing::TestWithParam<WidthChange> {};

// The rows `text` takes at `width` above the row it ends on, as the terminal
// rewraps it (trailing spaces removed, as the screen shows them).
std::vector<std::string> rows_above_end(const std::string& text, std::size_t width) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at + width < text.size(); at += width) {
    std::string row = text.substr(at, width);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

TEST_P(StatusLineWidthChange, LeavesNoWrappedCopy) {
  const WidthChange& c = GetParam();
  FakeTerminal terminal(c.old_width);
  TestClock clock;
  StatusLine line(terminal, with_escapes(c.escapes), clock.function());
  line.print_stdout("Processing sheet: S\n");
  clock.now += std::chrono::hours{99999};  // A text wider than any width here.
  ASSERT_TRUE(line.update(progress(1, 3, std::numeric_limits<std::uint64_t>::max())));
  const std::string old_text = terminal.screen().back();
  ASSERT_EQ(old_text.size(), c.old_width - 1);

  terminal.set_width(c.new_width);
  // Plain, what the terminal rewrapped above the cursor's row stays.
  std::vector<std::string> expected{"Processing sheet: S"};
  if (!c.escapes) {
    for (const std::string& row : rows_above_end(old_text, c.new_width)) expected.push_back(row);
  }
  if (c.redraw_first) {
    clock.now += seconds{1};
    ASSERT_TRUE(line.update(progress(2, 3, 1)));
    std::vector<std::string> shown = expected;
    shown.push_back(terminal.screen().back());
    EXPECT_EQ(terminal.screen(), shown);
    EXPECT_TRUE(shown.back().starts_with("Converting  66%")) << shown.back();
    EXPECT_LT(shown.back().size(), c.new_width);
  }
  line.print_stdout("Found 4 columns\n");  // Shorter than the narrowest width.
  expected.push_back("Found 4 columns");
  const std::vector<std::string> screen = terminal.screen();
  ASSERT_FALSE(screen.empty());
  EXPECT_TRUE(screen.back().starts_with("Converting")) << screen.back();
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.end() - 1), expected);
  line.close();
  expected.push_back("");
  EXPECT_EQ(terminal.screen(), expected);
  EXPECT_FALSE(terminal.wrapped());
}

INSTANTIATE_TEST_SUITE_P(Rows, StatusLineWidthChange, testing::ValuesIn(kWidthChanges),
                         gridpack::test_support::RowName<WidthChange>());

// The sequence behind the rows above: from the end of the old text, back to
// the start of its first row, the new text, and everything below erased.
TEST(StatusLine, ANarrowedRedrawClimbsToTheOldFirstRowAndErasesBelow) {
  FakeTerminal terminal(80);
  TestClock clock;
  StatusLine line(terminal, with_escapes(true), clock.function());
  clock.now += std::chrono::hours{99999};
  ASSERT_TRUE(line.update(progress(1, 3, std::numeric_limits<std::uint64_t>::max())));  // 79 columns.
  terminal.set_width(30);
  clock.now += seconds{1};
  ASSERT_TRUE(line.update(progress(3, 3, 1)));
  EXPECT_EQ(terminal.writes().back().text, "\r\x1b[2AConverting 100%  1 rows  9999\x1b[J");
  line.close();
  EXPECT_EQ(terminal.writes().back().text, "\r\x1b[K");  // Drawn at this width: one row.
}

// What an interrupt handler writes before its message erases the line
// from wherever it stands.
TEST(StatusLine, EraseTextClearsTheLine) {
  for (const bool escapes : {true, false}) {
    FakeTerminal terminal;
    TestClock clock;
    StatusLine line(terminal, with_escapes(escapes), clock.function());
    line.update(progress(999, 1000, 1234567));
    terminal.write_stderr(line.erase_text() + "Error converting file: Interrupted\n");
    EXPECT_EQ(terminal.screen(), (std::vector<std::string>{"Error converting file: Interrupted", ""}))
        << "escapes " << escapes;
    EXPECT_FALSE(terminal.wrapped());
  }
}

}  // namespace
}  // namespace gridpack::cli
