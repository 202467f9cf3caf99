// The real executable on damaged and hostile workbooks (made by
// make_inputs.py in this folder): each must end with status 1 and the
// exact error line, within a stated memory bound, without a hang or a
// crash, and without leaving an output file that looks complete. A file
// may remain only where the failure came after the writer started; it must
// then lack the closing Parquet footer magic.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "convert/parquet_dump.hpp"
#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

namespace fs = std::filesystem;
using test_support::dump_parquet;
using test_support::run_child;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer runtimes keep shadow memory and freed blocks, so resident
// memory says nothing about the program's own; bounds hold in plain builds.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What a failed conversion may leave at the output path.
enum class OutputRule {
  absent,      // The failure came before the writer thread created the file.
  incomplete,  // The writer may have started: a file may exist, never a complete one.
};

struct HostileCase {
  const char* input;          // File under tests/hostile/inputs.
  const char* error_line;     // Exact standard error.
  OutputRule output;
  long peak_mib;              // Bound on the child's peak resident memory.
  std::vector<std::string> extra_args = {};
};

// Test names and failure messages show the case by its input file.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.input; }

std::string input_path(const char* name) {
  return std::string(GRIDPACK_SOURCE_DIR) + "/tests/hostile/inputs/" + name;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A complete Parquet file starts and ends with the magic "PAR1"; a file cut
// before its footer does not end with it.
bool looks_complete(const std::string& bytes) {
  return bytes.size() >= 12 && bytes.starts_with("PAR1") && bytes.ends_with("PAR1");
}

test_support::ChildOutcome convert(const std::string& input, const std::string& output,
                                   const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {GRIDPACK_EXECUTABLE, "-i", input, "-o", output};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return run_child(argv, 120);
}

constexpr const char* kOpen = "Error converting file: Failed to open Excel file\n";
constexpr const char* kSheet = "Error converting file: Failed to get worksheet cells reader\n";
constexpr const char* kRead = "Error converting file: Failed to read cell\n";

// Peak memory of a small conversion is about 5 MiB; 32 MiB leaves room for
// the allocator and the eight threads' stacks, and is far below what any of
// these inputs would take if a declared size were trusted.
constexpr long kSmall = 32;

const std::vector<HostileCase> kCases = {
    // Damaged archives.
    {"truncated_half.xlsx", kOpen, OutputRule::absent, kSmall},
    {"truncated_tail.xlsx", kOpen, OutputRule::absent, kSmall},
    {"truncated_half.xlsb", kOpen, OutputRule::absent, kSmall},
    {"crc_workbook.xlsx", kOpen, OutputRule::absent, kSmall},
    // The sheet part's damage lies in its sheet data; only the CRC, checked
    // once the whole part has been read, can tell.
    {"crc_sheet.xlsx", kRead, OutputRule::incomplete, kSmall},
    {"crc_sheet.xlsb", kRead, OutputRule::incomplete, kSmall},
    {"inflate_100x_sheet.xlsx", kRead, OutputRule::incomplete, kSmall},
    {"inflate_100x_strings.xlsx", kOpen, OutputRule::absent, kSmall},
    {"declared_4gib_strings.xlsx", kOpen, OutputRule::absent, kSmall},
    // Hostile XML.
    {"nested_sheet.xlsx", kSheet, OutputRule::absent, kSmall},
    {"nested_strings.xlsx", kOpen, OutputRule::absent, kSmall},
    {"unterminated_data.xlsx", kRead, OutputRule::incomplete, kSmall},
    {"unterminated_tag.xlsx", kSheet, OutputRule::absent, kSmall},
    {"doctype_sheet.xlsx", kSheet, OutputRule::absent, kSmall},
    {"doctype_strings.xlsx", kOpen, OutputRule::absent, kSmall},
    // References that do not fit.
    {"row_past_32bit.xlsx", kRead, OutputRule::incomplete, kSmall},
    {"column_past_32bit.xlsx", kRead, OutputRule::incomplete, kSmall},
    {"row_element_past_32bit.xlsx", kRead, OutputRule::incomplete, kSmall},
    {"shared_index_past_table.xlsx", kRead, OutputRule::incomplete, kSmall},
    // Binary records that claim more than they hold.
    {"record_past_part.xlsb", kRead, OutputRule::incomplete, kSmall},
    {"record_past_part_head.xlsb", kSheet, OutputRule::absent, kSmall},
    {"record_size_2gib.xlsb", kRead, OutputRule::incomplete, kSmall},
    {"truncated_record.xlsb", kRead, OutputRule::incomplete, kSmall},
    {"string_past_record.xlsb", kRead, OutputRule::incomplete, kSmall},
    {"sst_string_past_record.xlsb", kOpen, OutputRule::absent, kSmall},
    {"shared_index_past_table.xlsb", kRead, OutputRule::incomplete, kSmall},
    // Options the conversion refuses.
    {"good.xlsx", "Error converting file: Batch size must be greater than 0\n", OutputRule::absent, kSmall,
     {"--batch-size", "0"}},
    {"good.xlsb", "Error converting file: Batch size must be greater than 0\n", OutputRule::absent, kSmall,
     {"--batch-size", "0"}},
};

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, FailsWithItsErrorLineWithinBounds) {
  const HostileCase& c = GetParam();
  test_support::TempDir dir;
  const std::string output = dir.path("out.parquet");
  const auto outcome = convert(input_path(c.input), output, c.extra_args);

  ASSERT_FALSE(outcome.timed_out);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 1);
  // The error line, then only its causes.
  const test_support::ErrorLines error = test_support::split_error_lines(outcome.stderr_text);
  EXPECT_EQ(error.first, c.error_line);
  EXPECT_TRUE(error.well_formed) << outcome.stderr_text;
  EXPECT_EQ(outcome.stdout_text.find("Successfully converted"), std::string::npos) << outcome.stdout_text;
  if (c.output == OutputRule::absent) {
    EXPECT_FALSE(fs::exists(output));
  } else if (fs::exists(output)) {
    EXPECT_FALSE(looks_complete(read_file(output)));
  }
  if (!kSanitized) {
    EXPECT_LE(outcome.peak_rss_kib, c.peak_mib * 1024) << "peak memory in KiB";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           std::string name = info.param.input;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name + (info.param.extra_args.empty() ? "" : "_options");
                         });

// Inputs that look hostile but are valid: the conversion must succeed with
// the right data and small memory.
TEST(HostileValid, LargestExtentOverThreeCellsConverts) {
  test_support::TempDir dir;
  const std::string output = dir.path("out.parquet");
  const auto outcome = convert(input_path("huge_dimension.xlsx"), output, {});
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  EXPECT_NE(outcome.stdout_text.find("Sheet dimensions: rows 0-1048575, cols 0-16383\n"), std::string::npos);
  EXPECT_NE(outcome.stdout_text.find("Found headers: 16384 columns\n"), std::string::npos);
  EXPECT_TRUE(looks_complete(read_file(output)));
  if (!kSanitized) {
    EXPECT_LE(outcome.peak_rss_kib, 128 * 1024) << "peak memory in KiB";
  }
}

// A dimension past the 32-bit range cannot be read: it is ignored, and the
// extent is measured from the three rows of cells.
TEST(HostileValid, DimensionPastThe32BitRangeIsMeasured) {
  test_support::TempDir dir;
  const std::string output = dir.path("out.parquet");
  const auto outcome = convert(input_path("dimension_past_32bit.xlsx"), output, {});
  ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
  EXPECT_NE(outcome.stdout_text.find("Sheet dimensions: rows 0-2, cols 0-1\n"), std::string::npos)
      << outcome.stdout_text;
  EXPECT_EQ(dump_parquet(output), R"({"columns":["name","value"],"rows":[["alpha","1.5"],["beta","2"]]})");
  if (!kSanitized) {
    EXPECT_LE(outcome.peak_rss_kib, kSmall * 1024) << "peak memory in KiB";
  }
}

TEST(HostileValid, LargestBatchSizeWritesOneRowGroup) {
  for (const char* input : {"good.xlsx", "good.xlsb"}) {
    SCOPED_TRACE(input);
    test_support::TempDir dir;
    const std::string output = dir.path("out.parquet");
    const auto outcome = convert(input_path(input), output, {"--batch-size", "18446744073709551615"});
    ASSERT_EQ(outcome.status, 0) << outcome.stderr_text;
    EXPECT_NE(outcome.stdout_text.find("Writer: wrote batch 0 (2 rows). Total written: 2\n"), std::string::npos)
        << outcome.stdout_text;
    EXPECT_EQ(outcome.stdout_text.find("Writer: wrote batch 1"), std::string::npos);
    EXPECT_EQ(dump_parquet(output),
              R"({"columns":["name","value"],"rows":[["alpha","1.5"],["beta","2"]]})");
    if (!kSanitized) {
      EXPECT_LE(outcome.peak_rss_kib, kSmall * 1024) << "peak memory in KiB";
    }
  }
}

// One column of one batch whose texts pass the limit of a text column (2^31
// bytes, which 32-bit offsets cannot address): the batch cannot be built,
// and the conversion must fail rather than report success without those
// rows. The executable under test is built with a limit of 64 KiB, so 100
// texts of 1 KiB pass it in one batch and stay under it in batches of 50.
// The texts are one shared string named by every row, in either format.
TEST(HostileLimits, TextColumnPastItsLimitFails) {
  struct Case {
    const char* name;
    const char* input;
    std::vector<std::string> extra_args;
    int status;
    const char* error_line;
  } cases[] = {
      {"xlsx, one batch of 100 KiB", "text_column_past_limit.xlsx", {}, 1,
       "Error converting file: Missing record batch 0\n  caused by: Failed to create record batch\n"
       "  caused by: Text column too large for 32-bit offsets\n"},
      {"xlsx, batches of 50 KiB", "text_column_past_limit.xlsx", {"--batch-size", "50"}, 0, ""},
      {"xlsb, one batch of 100 KiB", "text_column_past_limit.xlsb", {}, 1,
       "Error converting file: Missing record batch 0\n  caused by: Failed to create record batch\n"
       "  caused by: Text column too large for 32-bit offsets\n"},
      {"xlsb, batches of 50 KiB", "text_column_past_limit.xlsb", {"--batch-size", "50"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const std::string output = dir.path("out.parquet");
    std::vector<std::string> argv = {GRIDPACK_SMALL_TEXT_COLUMNS_EXECUTABLE, "-i", input_path(c.input), "-o",
                                     output};
    argv.insert(argv.end(), c.extra_args.begin(), c.extra_args.end());
    const auto outcome = run_child(argv);
    ASSERT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.stderr_text, c.error_line);
    EXPECT_EQ(outcome.stdout_text.find("Successfully converted") != std::string::npos, c.status == 0);
    // Without the batch's rows, the file must not pass for complete.
    EXPECT_EQ(looks_complete(read_file(output)), c.status == 0);
  }
}

}  // namespace
}  // namespace gridpack
