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
  std::optional<ConversionConfig> config;
  Status outcome;
  bool throws = false;

  EntryServices services() {
    EntryServices s;
    auto record = [this](const char* which) {
      return [this, which](ConversionConfig c) -> Status {
        calls.emplace_back(which);
        config = std::move(c);
        if (throws) throw std::runtime_error("boom");
        return outcome;
      };
    };
    s.convert_xlsx = record("xlsx");
    s.convert_xlsb = record("xlsb");
    s.write_stdout = [this](std::string_view t) { out += t; };
    s.write_stderr = [this](std::string_view t) { err += t; };
    return s;
  }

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
  const Case cases[] = {
      {"Book.XLSX", "xlsx"},   {"book.Xlsx", "xlsx"},      {"book.XLSB", "xlsb"},
      {"a.backup.xlsx", "xlsx"}, {"book.xlsx\\", "xlsx"},  {"book.xlsx.bak", nullptr},
      {"book.xls", nullptr},   {"book.csv", nullptr},      {"book", nullptr},
      {".xlsx", nullptr},      {"book.", nullptr},         {"dir.xlsx\\book", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Harness h;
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

  Harness defaults;
  ASSERT_EQ(defaults.run({"-i", "a.xlsx", "-o", "b"}), 0);
  EXPECT_EQ(defaults.config->sheet_name, std::nullopt);
  EXPECT_EQ(defaults.config->sheet_index, std::nullopt);
  EXPECT_EQ(defaults.config->skip_rows, 0u);
  EXPECT_EQ(defaults.config->batch_size, 5000u);
}

TEST(RunProgram, ReportsOnlyTheOutermostMessage) {
  Harness h;
  h.outcome = gridpack::unexpected(Error("Failed to open Excel file", Error("No such file")));
  EXPECT_EQ(h.run({"-i", "missing.xlsx", "-o", "b"}), 1);
  EXPECT_EQ(h.err, "Error converting file: Failed to open Excel file\n");
  EXPECT_EQ(h.out, "");
}

TEST(RunProgram, AFatalStopIsAnAbnormalEndWithItsOwnMessage) {
  Harness h;
  // However deep in the chain the fatal error sits, its message alone is
  // printed, with status 101.
  h.outcome = gridpack::unexpected(
      Error("Failed to read cell", Error::fatal("failed to spawn thread: Resource temporarily unavailable")));
  EXPECT_EQ(h.run({"-i", "a.xlsx", "-o", "b"}), 101);
  EXPECT_EQ(h.err, "failed to spawn thread: Resource temporarily unavailable\n");
  EXPECT_EQ(h.out, "");
}

TEST(RunProgram, EscapedExceptionIsAbnormalTermination) {
  Harness h;
  h.throws = true;
  EXPECT_EQ(h.run({"-i", "a.xlsb", "-o", "b"}), 101);
  EXPECT_EQ(h.err, "gridpack: abnormal termination in the conversion: boom\n");
}

TEST(RunProgram, ParserExitsBeforeDispatch) {
  Harness help;
  EXPECT_EQ(help.run({"-i", "a.xlsx", "-o", "b", "--help"}), 0);
  EXPECT_TRUE(help.out.starts_with("Usage: gridpack [OPTIONS]"));
  EXPECT_TRUE(help.calls.empty());

  Harness wrong;
  EXPECT_EQ(wrong.run({"-i", "a.xlsx"}), 2);
  EXPECT_TRUE(wrong.err.starts_with("error: the following required arguments"));
  EXPECT_EQ(wrong.out, "");
  EXPECT_TRUE(wrong.calls.empty());
}

}  // namespace
}  // namespace gridpack::cli
