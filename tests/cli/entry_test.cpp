/*
 * Drives run_program in process, with conversions replaced by functions that record their
 * arguments and return a prepared result. A test sets the result in a Harness, calls run with the
 * command-line words, then compares the exit status, the captured output and error text, and the
 * recorded configuration. The harness must be prepared before run, because the fakes read its
 * fields when they are called. Together the tests pin the statuses: 0 for success, 1 for a failed
 * conversion, 2 for usage errors, 101 for an abnormal end and 130 for an interruption.
 */
#include "cli/entry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gridpack::cli {
namespace {

// Stand-in conversions that record what they were given.
struct Harness {
  std::string out;
  std::string err;
  std::vector<std::string> calls;  // "xlsx" or "xlsb" per call.
  // Stays empty until a conversion is reached, and holds the configuration of the latest call.
  std::optional<ConversionConfig> config;
  // Success unless a test assigns an error; both the single-sheet and the every-sheet fakes return
  // it.
  Status outcome;
  bool throws = false;
  std::vector<std::pair<std::string, Error>> sheet_failures;  // What a run over every sheet meets.

  // The functions capture this harness by pointer, so it must stay alive and in place while they
  // may be called.
  EntryServices services() {
    EntryServices s;
    // Makes one fake per format. The returned function copies the label pointer, which refers to a
    // string literal, so it stays valid after this local helper is gone.
    auto record = [this](const char* which) {
      return [this, which](ConversionConfig c) -> Status {
        // The call and its configuration are recorded before the throw or the return, so a test
        // can inspect them even when the conversion fails.
        calls.emplace_back(which);
        config = std::move(c);
        if (throws) throw std::runtime_error("boom");
        return outcome;
      };
    };
    s.convert_xlsx = record("xlsx");
    s.convert_xlsb = record("xlsb");
    s.convert_all_sheets = [this](WorkbookFormat format, ConversionConfig c,
                                  const SheetFailureText& failure_text) -> Result<SheetsOutcome> {
      calls.emplace_back(format == WorkbookFormat::xlsb ? "all xlsb" : "all xlsx");
      config = std::move(c);
      // The wording comes from run_program through failure_text, and the fake only writes it out,
      // in sheet order. These texts therefore precede any message about the run as a whole.
      for (const auto& [sheet, error] : sheet_failures) err += failure_text(sheet, error);
      if (!outcome) return gridpack::unexpected(outcome.error());
      // The second number is the count of failed sheets. It lets a run that returns a value rather
      // than an error still end with status 1.
      return SheetsOutcome{3, sheet_failures.size()};
    };
    s.write_stdout = [this](std::string_view t) { out += t; };
    s.write_stderr = [this](std::string_view t) { err += t; };
    return s;
  }

  // Puts the program name in front, as in a real argument list, so tests pass only the words that
  // follow it.
  int run(std::vector<std::string_view> words) {
    words.insert(words.begin(), "gridpack");
    return run_program(words, services());
  }
};

constexpr const char* kUnsupported = "Error: Unsupported file extension. Please use .xlsx or .xlsb\n";

TEST(RunProgram, DispatchesOnInputExtension) {
  struct Case {
    const char* input;
    const char* reached;  // nullptr: unsupported.
  };
  // Only the last extension of the last path component counts, in any letter case. A trailing
  // backslash is ignored, so "book.xlsx\" is accepted, while in "dir.xlsx\book" the component is
  // "book", which has none. A name that is just a dot and letters has no extension either, and a
  // trailing space makes the extension a different one.
  const Case cases[] = {
      {"Book.XLSX", "xlsx"},   {"book.Xlsx", "xlsx"},      {"book.XLSB", "xlsb"},
      {"a.backup.xlsx", "xlsx"}, {"book.xlsx\\", "xlsx"},  {"book.xlsx.bak", nullptr},
      {"book.xls", nullptr},   {"book.csv", nullptr},      {"book", nullptr},
      {".xlsx", nullptr},      {"book.", nullptr},         {"dir.xlsx\\book", nullptr},
      // The other names of the .xlsx format, in any case; their near
      // neighbours stay unsupported.
      {"book.xlsm", "xlsx"},   {"Book.XLTX", "xlsx"},      {"book.Xltm", "xlsx"},
      {"BOOK.XLAM", "xlsx"},   {"a.b.xlsm", "xlsx"},       {"book.xlsm\\", "xlsx"},
      {".xlsm", nullptr},      {"book.xlsm.bak", nullptr}, {"dir.xlam\\book", nullptr},
      {"book.xla", nullptr},   {"book.xlt", nullptr},      {"book.xltb", nullptr},
      {"book.xlsbm", nullptr}, {"book.xlam ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A fresh harness per case, so that calls holds this case's conversion alone.
    Harness h;
    // The output is named .csv even where the conversion succeeds: its extension plays no part in
    // the choice.
    const int status = h.run({"-i", c.input, "-o", "out.csv"});
    EXPECT_EQ(h.out, "");
    if (c.reached) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(h.calls, std::vector<std::string>{c.reached});
      EXPECT_EQ(h.err, "");
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(h.calls.empty());
      EXPECT_EQ(h.err, kUnsupported);
    }
  }
}

TEST(RunProgram, PassesEveryValueUnchanged) {
  Harness h;
  // Values at the edges: paths are not normalised, an empty sheet name stays distinct from none,
  // the index is 2^64 - 1, the largest 64-bit value, "+3" parses as 3, and a batch size of 0 gets
  // through the parser.
  ASSERT_EQ(h.run({"-i", "dir/../In.xlsb", "-o", "x\\out", "--sheet-name", "", "--sheet-index",
                   "18446744073709551615", "--skip-rows", "+3", "--batch-size", "0"}),
            0);
  ASSERT_TRUE(h.config);
  EXPECT_EQ(h.config->input_path, "dir/../In.xlsb");
  EXPECT_EQ(h.config->output_path, "x\\out");
  EXPECT_EQ(h.config->sheet_name, std::optional<std::string>(""));
  EXPECT_EQ(h.config->sheet_index, std::optional<std::uint64_t>(18446744073709551615ULL));
  EXPECT_EQ(h.config->skip_rows, 3u);
  EXPECT_EQ(h.config->batch_size, 0u);

  // With only the two required options given, the sheet choices stay unset rather than becoming an
  // empty name or index 0.
  Harness defaults;
  ASSERT_EQ(defaults.run({"-i", "a.xlsx", "-o", "b"}), 0);
  EXPECT_EQ(defaults.config->sheet_name, std::nullopt);
  EXPECT_EQ(defaults.config->sheet_index, std::nullopt);
  EXPECT_EQ(defaults.config->skip_rows, 0u);
  EXPECT_EQ(defaults.config->batch_size, 5000u);
}

TEST(RunProgram, ReportsTheOutermostMessageThenEachCause) {
  struct Case {
    const char* name;
    Error error;
    int status;
    const char* err;
  };
  // Errors nest from the outside in, and each level becomes one line. Two kinds act from any
  // depth: out of memory drops the messages above it, so "Worker channel closed" vanishes from its
  // case, while an interruption keeps the whole chain and only changes the status to 130.
  const Case cases[] = {
      {"no cause", Error("Sheet index 7 out of bounds"), 1, "Error converting file: Sheet index 7 out of bounds\n"},
      {"causes, outermost first",
       Error("Failed to open Excel file", Error("cannot open 'missing.xlsx'", Error("No such file or directory"))), 1,
       "Error converting file: Failed to open Excel file\n"
       "  caused by: cannot open 'missing.xlsx'\n"
       "  caused by: No such file or directory\n"},
      {"a worker's error under a missing batch",
       Error("Missing record batch 3",
             Error("Failed to create record batch", Error("Text column too large for 32-bit offsets"))),
       1,
       "Error converting file: Missing record batch 3\n"
       "  caused by: Failed to create record batch\n"
       "  caused by: Text column too large for 32-bit offsets\n"},
      {"out of memory deep in the chain is the outermost",
       Error("Worker channel closed",
             Error("Missing record batch 0", Error::out_of_memory("building a record batch on thread gp-worker-2"))),
       1,
       "Error converting file: Out of memory\n"
       "  caused by: building a record batch on thread gp-worker-2\n"},
      {"out of memory with the system's reason",
       Error::out_of_memory("starting thread gp-writer", Error("Resource temporarily unavailable")), 1,
       "Error converting file: Out of memory\n"
       "  caused by: starting thread gp-writer\n"
       "  caused by: Resource temporarily unavailable\n"},
      {"an input error wrapped in context",
       Error("Worker channel closed", Error(ErrorKind::input, "Failed to read cell", Error("bad record"))), 1,
       "Error converting file: Worker channel closed\n"
       "  caused by: Failed to read cell\n"
       "  caused by: bad record\n"},
      {"an output error", Error(ErrorKind::output, "Failed to create output file", Error("cannot create 'b'")), 1,
       "Error converting file: Failed to create output file\n"
       "  caused by: cannot create 'b'\n"},
      {"a usage error", Error(ErrorKind::usage, "Options exclude each other"), 2,
       "Error converting file: Options exclude each other\n"},
      {"interrupted through the stop token, under context",
       Error("Worker channel closed", Error::interrupted()), 130,
       "Error converting file: Worker channel closed\n"
       "  caused by: Interrupted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.outcome = gridpack::unexpected(c.error);
    EXPECT_EQ(h.run({"-i", "book.xlsx", "-o", "b"}), c.status);
    EXPECT_EQ(h.err, c.err);
    EXPECT_EQ(h.out, "");
  }
}

TEST(RunProgram, AFatalStopIsAnAbnormalEndWithItsOwnMessage) {
  Harness h;
  // However deep in the chain the fatal error sits, its message alone is
  // printed, with status 101.
  h.outcome = gridpack::unexpected(
      Error("Failed to read cell", Error::internal("failed to spawn thread: Resource temporarily unavailable")));
  EXPECT_EQ(h.run({"-i", "a.xlsx", "-o", "b"}), 101);
  // Neither the usual "Error converting file:" prefix nor the outer "Failed to read cell" appears.
  EXPECT_EQ(h.err, "failed to spawn thread: Resource temporarily unavailable\n");
  EXPECT_EQ(h.out, "");
}

// Failures of single sheets end in status 1 even when one is an internal error, which would give
// 101 in a single conversion; here "B c" shows that its message also keeps the sheet prefix.
TEST(RunProgram, EverySheetReportsEachFailedSheetAndEndsWithOne) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, Error>> failures;
    // The result of the run as a whole, separate from the sheet failures: an error here is
    // reported under "converting file" instead of a sheet name.
    Status outcome;
    int status;
    const char* err;
  } cases[] = {
      {"every sheet converted", {}, {}, 0, ""},
      {"a sheet failed",
       {{"Bad", Error(ErrorKind::input, "Failed to read cell", Error("part xl/worksheets/sheet2.xml, row 2"))}},
       {},
       1,
       "Error converting sheet Bad: Failed to read cell\n"
       "  caused by: part xl/worksheets/sheet2.xml, row 2\n"},
      {"two failed, one out of memory",
       {{"A", Error("Worker channel closed", Error::out_of_memory("building a record batch"))},
        {"B c", Error::internal("writer thread ended abnormally: boom")}},
       {},
       1,
       "Error converting sheet A: Out of memory\n"
       "  caused by: building a record batch\n"
       "Error converting sheet B c: writer thread ended abnormally: boom\n"},
      {"the workbook cannot be opened", {}, gridpack::unexpected(Error(ErrorKind::input, "Failed to open Excel file")), 1,
       "Error converting file: Failed to open Excel file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.sheet_failures = c.failures;
    h.outcome = c.outcome;
    EXPECT_EQ(h.run({"-i", "book.XLSB", "-o", "dir", "--all-sheets", "--batch-size", "7"}), c.status);
    // One call for the whole workbook, with the format still taken from the input's extension; the
    // single-sheet fakes are not used.
    EXPECT_EQ(h.calls, std::vector<std::string>{"all xlsb"});
    ASSERT_TRUE(h.config.has_value());
    EXPECT_EQ(h.config->output_path, "dir");
    EXPECT_EQ(h.config->batch_size, 7u);
    EXPECT_EQ(h.err, c.err);
    EXPECT_EQ(h.out, "");
  }
}

// An exception leaving a conversion is caught by run_program and becomes status 101, with the
// exception's text at the end of the message.
TEST(RunProgram, EscapedExceptionIsAbnormalTermination) {
  Harness h;
  h.throws = true;
  EXPECT_EQ(h.run({"-i", "a.xlsb", "-o", "b"}), 101);
  EXPECT_EQ(h.err, "gridpack: abnormal termination in the conversion: boom\n");
}

TEST(RunProgram, ParserExitsBeforeDispatch) {
  Harness help;
  // The required options are present and valid, yet --help still wins and no conversion starts.
  EXPECT_EQ(help.run({"-i", "a.xlsx", "-o", "b", "--help"}), 0);
  EXPECT_TRUE(help.out.starts_with("Usage: gridpack [OPTIONS]"));
  EXPECT_TRUE(help.calls.empty());

  Harness wrong;
  // The output option is missing, so parsing fails with status 2 before the extension is looked
  // at.
  EXPECT_EQ(wrong.run({"-i", "a.xlsx"}), 2);
  EXPECT_TRUE(wrong.err.starts_with("error: the following required arguments"));
  EXPECT_EQ(wrong.out, "");
  EXPECT_TRUE(wrong.calls.empty());
}

}  // namespace
}  // namespace gridpack::cli
