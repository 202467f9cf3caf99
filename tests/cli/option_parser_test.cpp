/*
 * Checks the command-line parser by comparing whole results, so the wording, blank lines and usage
 * lines of its messages are fixed byte for byte. Most of the work is one table: each row holds the
 * words after the program name and either the arguments they must give or the exit status and
 * texts that end the run. One test puts a program name before each row's words, parses them and
 * compares. Separate tests cover what the table holds constant: the invoked name and the colour
 * styles.
 */
#include "cli/option_parser.hpp"

#include "cli/expected_help.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace gridpack::cli {
namespace {

// Built with the default name "gridpack", the same word the table test puts first. It can be built
// during static initialisation because the string it is made from is defined in the header
// included above, and so is ready earlier.
const std::string kHelp = test_support::expected_help();

// The leading newline makes the blank line above "Usage:", since the message before it already
// ends its own line. This general form, with [OPTIONS], is expected for repeats, bad UTF-8 and a
// value given to a flag. Unknown arguments get it too, unless an optional option came before or a
// similar name is suggested; then the usage line names those options.
const std::string kFullUsage = "\nUsage: gridpack [OPTIONS] --input <INPUT> --output <OUTPUT>\n";
// Starts with a newline, so a blank line stands before it whether or not a usage block comes
// between.
const std::string kHint = "\nFor more information, try '--help'.\n";
// Appended to the message itself, before the newline that ends it; its own leading newline puts
// the list on an indented line of its own.
const std::string kPossibleTypes = "\n  [possible values: text, auto]";

// The `usage` passed in is either empty or a block that begins and ends with a newline. Missing
// and invalid values pass "", which gives "error: ...", a blank line and the hint. Rows with a tip
// spell out their text instead, because the tip stands between message and usage.
std::string usage_error(const std::string& message, const std::string& usage) {
  return "error: " + message + "\n" + usage + kHint;
}

// Sets the two required paths and leaves the other fields at their defaults, so a row adds only
// what its words change.
Args paths(std::string input, std::string output) {
  Args args;
  args.input = std::move(input);
  args.output = std::move(output);
  return args;
}

// The alternative held in `expected` decides what the row demands: `Args` means parsing succeeds,
// `ParseExit` means it stops. The words are views, so they must point at storage that outlives the
// row, as string literals do; a temporary std::string here would dangle.
struct Case {
  const char* name;
  std::vector<std::string_view> words;  // Without the program path.
  std::variant<Args, ParseExit> expected;
};

// Usage errors exit with status 2 and write to standard error alone, while the help and version
// rows expect status 0 and text on standard output alone.
ParseExit usage(const std::string& block) { return ParseExit{2, "", block}; }

// The rows also fix which outcome wins. Words are read left to right and the first decisive one
// ends parsing: "extra --help" is an error, yet "-h --bogus" prints help. Wrong values are
// reported before missing options, as with "--sheet-index x1". Missing options come before
// conflicts: "--all-sheets --sheet-name S -i a" complains about the output only. A usage line that
// lists given options puts the required two first, then the rest in the order typed, so
// --batch-size precedes --skip-rows when it was given first.
std::vector<Case> cases() {
  Args all = paths("book.xlsx", "out.parquet");
  // The batch size is 2^64 - 1, the largest 64-bit value; a later row adds one and expects "number
  // too large". The 7 is typed as "+7", so a leading plus must be accepted.
  all.sheet_name = "S";
  all.sheet_index = 3;
  all.skip_rows = 7;
  all.batch_size = 18446744073709551615ULL;

  // A name and an index may be given together: the parser keeps both and does not choose. Either
  // one conflicts with --all-sheets.
  Args name_and_index = paths("a.xlsx", "b.parquet");
  name_and_index.sheet_name = "A";
  name_and_index.sheet_index = 2;

  // An empty sheet name is accepted as a value, whereas an empty path is reported as a missing
  // one.
  Args empty_sheet = paths("a.xlsx", "b");
  empty_sheet.sheet_name = "";

  // Zero passes the parser, which checks only that the text is a number that fits.
  Args zero_batch = paths("a.xlsx", "b");
  zero_batch.batch_size = 0;

  // A value may begin with a dash only when attached, as in "-o-out.parquet" or "--sheet-name=-x".
  // As a separate word it is read as an option, so "--skip-rows -1" reports '-1' as unexpected. A
  // lone "-" is the exception and counts as a value.
  Args attached_dash = paths("a.xlsx", "-out.parquet");
  attached_dash.sheet_name = "-x";

  // Expected from "007": leading zeros do not change the number.
  Args skip7 = paths("a.xlsx", "b");
  skip7.skip_rows = 7;

  // With --all-sheets the output names a folder, and skipping rows may still be combined with it.
  Args every_sheet = paths("a.xlsx", "dir");
  every_sheet.all_sheets = true;
  every_sheet.skip_rows = 1;

  // Shared by the separate and the attached spelling. The "--types text" row is compared with
  // plain paths instead, which shows that text is the default.
  Args typed = paths("a.xlsx", "b");
  typed.types = ColumnTypes::automatic;

  Args every_sheet_typed = paths("a.xlsx", "dir");
  every_sheet_typed.all_sheets = true;
  every_sheet_typed.types = ColumnTypes::automatic;

  // Suggestions need a similarity strictly above 0.7: "utdnt" scores exactly 7/10 against "output"
  // and gets no tip. On a tie the later option wins, so "--ths-" suggests --batch-size rather than
  // --sheet-name. The byte strings break UTF-8 in different ways: \xff can never occur, \xc3\x28
  // lacks a continuation byte, and \xed\xa0\x80 encodes a surrogate. Only paths accept such bytes.
  // When adding rows, remember that a \x escape swallows every hex digit after it; "\xa9x" works
  // because x is not one.
  return {
      {"separate values", {"-i", "book.xlsx", "-o", "out.parquet"},
       paths("book.xlsx", "out.parquet")},
      {"attached values in every form", {"--output=out.parquet", "-ibook.xlsx"},
       paths("book.xlsx", "out.parquet")},
      {"short option with equals", {"-i=book.xlsx", "--output", "out.parquet"},
       paths("book.xlsx", "out.parquet")},
      {"every option", {"--sheet-name", "S", "--sheet-index=3", "--skip-rows", "+7",
                         "--batch-size", "18446744073709551615", "-i", "book.xlsx", "-o",
                         "out.parquet"},
       all},
      {"name and index together", {"-i", "a.xlsx", "-o", "b.parquet", "--sheet-name", "A",
                                   "--sheet-index", "2"},
       name_and_index},
      {"empty sheet name is a value", {"-i", "a.xlsx", "-o", "b", "--sheet-name", ""},
       empty_sheet},
      {"batch size zero", {"-i", "a.xlsx", "-o", "b", "--batch-size", "0"}, zero_batch},
      {"leading zeros", {"-i", "a.xlsx", "-o", "b", "--skip-rows", "007"}, skip7},
      {"dash values when attached", {"-i", "a.xlsx", "-o-out.parquet", "--sheet-name=-x"},
       attached_dash},
      {"lone dash is a value", {"-i", "-", "-o", "b"}, paths("-", "b")},
      {"path value need not be UTF-8", {"-i", "\xff.xlsx", "-o", "b"}, paths("\xff.xlsx", "b")},
      {"trailing double dash", {"-i", "a.xlsx", "-o", "b", "--"}, paths("a.xlsx", "b")},
      {"every sheet", {"--all-sheets", "-i", "a.xlsx", "--skip-rows", "1", "-o", "dir"}, every_sheet},
      {"types auto", {"-i", "a.xlsx", "-o", "b", "--types", "auto"}, typed},
      {"types auto attached", {"--types=auto", "-i", "a.xlsx", "-o", "b"}, typed},
      {"types text is the default", {"-i", "a.xlsx", "-o", "b", "--types", "text"}, paths("a.xlsx", "b")},
      {"every sheet typed", {"-i", "a.xlsx", "-o", "dir", "--all-sheets", "--types", "auto"}, every_sheet_typed},

      {"help", {"--help"}, ParseExit{0, kHelp, ""}},
      {"short help without required options", {"-h"}, ParseExit{0, kHelp, ""}},
      {"help acts when reached", {"-i", "a.xlsx", "-h", "--bogus"}, ParseExit{0, kHelp, ""}},
      {"help in a cluster", {"-hV"}, ParseExit{0, kHelp, ""}},
      {"version", {"--version"}, ParseExit{0, "gridpack 0.1.0\n", ""}},
      {"version with trailing letters", {"-Vx"}, ParseExit{0, "gridpack 0.1.0\n", ""}},
      {"earlier error wins over help", {"extra", "--help"},
       usage(usage_error("unexpected argument 'extra' found", kFullUsage))},

      {"nothing given", {},
       usage(usage_error("the following required arguments were not provided:\n"
                         "  --input <INPUT>\n  --output <OUTPUT>",
                         "\nUsage: gridpack --input <INPUT> --output <OUTPUT>\n"))},
      {"missing output lists given options", {"-i", "a.xlsx", "--sheet-name", "S"},
       usage(usage_error("the following required arguments were not provided:\n"
                         "  --output <OUTPUT>",
                         "\nUsage: gridpack --input <INPUT> --output <OUTPUT> "
                         "--sheet-name <SHEET_NAME>\n"))},
      {"context usage keeps first-appearance order",
       {"--batch-size", "9", "-o", "b", "--skip-rows", "1"},
       usage(usage_error("the following required arguments were not provided:\n"
                         "  --input <INPUT>",
                         "\nUsage: gridpack --input <INPUT> --output <OUTPUT> "
                         "--batch-size <BATCH_SIZE> --skip-rows <SKIP_ROWS>\n"))},

      {"unknown long option with suggestion", {"--sheet", "x"},
       usage("error: unexpected argument '--sheet' found\n\n"
             "  tip: a similar argument exists: '--sheet-name'\n\n"
             "Usage: gridpack --input <INPUT> --output <OUTPUT> --sheet-name <SHEET_NAME>\n" +
             kHint)},
      {"long names are case-sensitive", {"--Input", "a.xlsx"},
       usage("error: unexpected argument '--Input' found\n\n"
             "  tip: a similar argument exists: '--input'\n\n"
             "Usage: gridpack --input <INPUT> --output <OUTPUT>\n" + kHint)},
      {"unknown long option quotes only its name", {"--frobnicate=3"},
       usage(usage_error("unexpected argument '--frobnicate' found", kFullUsage))},
      {"unknown long option after an option", {"--skip-rows", "1", "--zzz"},
       usage(usage_error("unexpected argument '--zzz' found",
                         "\nUsage: gridpack --input <INPUT> --output <OUTPUT> "
                         "--skip-rows <SKIP_ROWS>\n"))},
      {"suggestion listed after given options", {"--skip-rows", "1", "--batch-siz", "2"},
       usage("error: unexpected argument '--batch-siz' found\n\n"
             "  tip: a similar argument exists: '--batch-size'\n\n"
             "Usage: gridpack --input <INPUT> --output <OUTPUT> --skip-rows <SKIP_ROWS> "
             "--batch-size <BATCH_SIZE>\n" + kHint)},
      {"equal similarity goes to the later option", {"--ths-"},
       usage("error: unexpected argument '--ths-' found\n\n"
             "  tip: a similar argument exists: '--batch-size'\n\n"
             "Usage: gridpack --input <INPUT> --output <OUTPUT> --batch-size <BATCH_SIZE>\n" +
             kHint)},
      {"suggested flag is listed bare", {"--hbeevp-n"},
       usage("error: unexpected argument '--hbeevp-n' found\n\n"
             "  tip: a similar argument exists: '--help'\n\n"
             "Usage: gridpack --input <INPUT> --output <OUTPUT> --help\n" + kHint)},
      {"similarity of exactly 0.7 suggests nothing", {"--utdnt"},
       usage(usage_error("unexpected argument '--utdnt' found", kFullUsage))},
      {"unknown short option", {"-x"},
       usage(usage_error("unexpected argument '-x' found", kFullUsage))},
      {"unknown short option quotes one letter", {"-i", "a", "-xyz"},
       usage(usage_error("unexpected argument '-x' found", kFullUsage))},
      {"unknown short option quotes a whole code point", {"-\xc3\xa9x"},
       usage(usage_error("unexpected argument '-\xc3\xa9' found", kFullUsage))},
      {"lone dash is a bare word", {"-"},
       usage(usage_error("unexpected argument '-' found", kFullUsage))},
      {"bare word", {"-i", "a.xlsx", "-o", "b.parquet", "extra"},
       usage(usage_error("unexpected argument 'extra' found", kFullUsage))},
      {"word after double dash", {"-i", "a.xlsx", "--", "-o"},
       usage(usage_error("unexpected argument '-o' found", kFullUsage))},
      {"negative number as next word", {"--skip-rows", "-1"},
       usage(usage_error("unexpected argument '-1' found", kFullUsage))},

      {"repeat in the same form", {"-i", "a.xlsx", "-i", "b.xlsx"},
       usage(usage_error("the argument '--input <INPUT>' cannot be used multiple times",
                         kFullUsage))},
      {"repeat in the other form", {"--skip-rows=1", "--skip-rows", "2"},
       usage(usage_error("the argument '--skip-rows <SKIP_ROWS>' cannot be used multiple times",
                         kFullUsage))},

      {"value option last", {"-o", "b", "-i"},
       usage(usage_error("a value is required for '--input <INPUT>' but none was supplied", ""))},
      {"next word is a known option", {"--sheet-name", "-o", "b"},
       usage(usage_error(
           "a value is required for '--sheet-name <SHEET_NAME>' but none was supplied", ""))},
      {"next word is double dash", {"-o", "--"},
       usage(usage_error("a value is required for '--output <OUTPUT>' but none was supplied",
                         ""))},
      {"empty path", {"--input", ""},
       usage(usage_error("a value is required for '--input <INPUT>' but none was supplied", ""))},
      {"empty attached short path", {"-i="},
       usage(usage_error("a value is required for '--input <INPUT>' but none was supplied", ""))},

      {"number reading: word", {"--batch-size", "ten"},
       usage(usage_error(
           "invalid value 'ten' for '--batch-size <BATCH_SIZE>': invalid digit found in string",
           ""))},
      {"number reading: attached minus", {"--skip-rows=-1"},
       usage(usage_error(
           "invalid value '-1' for '--skip-rows <SKIP_ROWS>': invalid digit found in string",
           ""))},
      {"number reading: too large", {"--batch-size", "18446744073709551616"},
       usage(usage_error("invalid value '18446744073709551616' for '--batch-size <BATCH_SIZE>': "
                         "number too large to fit in target type",
                         ""))},
      {"number reading: empty", {"--batch-size", ""},
       usage(usage_error("invalid value '' for '--batch-size <BATCH_SIZE>': "
                         "cannot parse integer from empty string",
                         ""))},
      {"wrong number before missing options", {"--sheet-index", "x1"},
       usage(usage_error(
           "invalid value 'x1' for '--sheet-index <SHEET_INDEX>': invalid digit found in string",
           ""))},

      {"types: unknown word", {"--types", "bogus"},
       usage(usage_error("invalid value 'bogus' for '--types <TYPES>'" + kPossibleTypes, ""))},
      {"types: case matters", {"-i", "a.xlsx", "--types=Auto"},
       usage(usage_error("invalid value 'Auto' for '--types <TYPES>'" + kPossibleTypes, ""))},
      {"types: empty", {"--types", ""},
       usage(usage_error("invalid value '' for '--types <TYPES>'" + kPossibleTypes, ""))},
      {"types: not UTF-8", {"--types", "\xff"},
       usage(usage_error("invalid UTF-8 was detected in one or more arguments", kFullUsage))},
      {"types given twice", {"--types", "auto", "--types", "text"},
       usage(usage_error("the argument '--types <TYPES>' cannot be used multiple times", kFullUsage))},
      {"sheet name not UTF-8", {"--sheet-name", "\xc3\x28"},
       usage(usage_error("invalid UTF-8 was detected in one or more arguments", kFullUsage))},
      {"number not UTF-8", {"--skip-rows=\xed\xa0\x80"},
       usage(usage_error("invalid UTF-8 was detected in one or more arguments", kFullUsage))},
      {"unknown word not UTF-8", {"--\xff"},
       usage(usage_error("invalid UTF-8 was detected in one or more arguments", kFullUsage))},
      {"every sheet with a sheet name",
       {"-i", "a.xlsx", "-o", "d", "--all-sheets", "--sheet-name", "S"},
       usage(usage_error("the argument '--all-sheets' cannot be used with '--sheet-name <SHEET_NAME>'",
                         "\nUsage: gridpack --input <INPUT> --output <OUTPUT> --all-sheets "
                         "--sheet-name <SHEET_NAME>\n"))},
      {"every sheet after a sheet index", {"--sheet-index", "1", "-i", "a.xlsx", "-o", "d", "--all-sheets"},
       usage(usage_error("the argument '--all-sheets' cannot be used with '--sheet-index <SHEET_INDEX>'",
                         "\nUsage: gridpack --input <INPUT> --output <OUTPUT> --sheet-index <SHEET_INDEX> "
                         "--all-sheets\n"))},
      {"every sheet with both: the first given is named",
       {"--all-sheets", "--sheet-index=0", "--sheet-name", "S", "-i", "a.xlsx", "-o", "d"},
       usage(usage_error("the argument '--all-sheets' cannot be used with '--sheet-index <SHEET_INDEX>'",
                         "\nUsage: gridpack --input <INPUT> --output <OUTPUT> --all-sheets "
                         "--sheet-index <SHEET_INDEX> --sheet-name <SHEET_NAME>\n"))},
      {"a missing required option before the sheet options", {"--all-sheets", "--sheet-name", "S", "-i", "a"},
       usage(usage_error("the following required arguments were not provided:\n"
                         "  --output <OUTPUT>",
                         "\nUsage: gridpack --input <INPUT> --output <OUTPUT> --all-sheets "
                         "--sheet-name <SHEET_NAME>\n"))},
      {"every sheet twice", {"--all-sheets", "-i", "a.xlsx", "--all-sheets"},
       usage(usage_error("the argument '--all-sheets' cannot be used multiple times", kFullUsage))},
      {"every sheet with a value", {"--all-sheets=yes"},
       usage(usage_error("unexpected value 'yes' for '--all-sheets' found; no more were expected",
                         kFullUsage))},
      {"flag with a value", {"--version=2"},
       usage(usage_error("unexpected value '2' for '--version' found; no more were expected",
                         kFullUsage))},
  };
}

TEST(ParseCommandLine, MatchesTable) {
  // The vector returned by cases() lives until the loop ends, so the references to its rows stay
  // valid.
  for (const Case& c : cases()) {
    // Adds the row's name to any failure inside this pass; without it the table's failures would
    // all point at the same lines.
    SCOPED_TRACE(c.name);
    // The parser takes the first word as the program's path, so without this one a row's first
    // argument would be lost as the name.
    std::vector<std::string_view> words{"gridpack"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const auto result = parse_command_line(words);
    // get_if gives null when the row holds a `ParseExit`, so the std::get in the other branch
    // cannot throw.
    if (const Args* expected = std::get_if<Args>(&c.expected)) {
      // An ASSERT, because the result may be dereferenced only if it holds a value. The error text
      // is read only when the assertion fails, which is when an error exists. A failure here ends
      // the whole test, so later rows are not run.
      ASSERT_TRUE(result.has_value()) << result.error().stderr_text;
      EXPECT_EQ(*result, *expected);
    } else {
      const ParseExit& expected_exit = std::get<ParseExit>(c.expected);
      // Must stop the test too: the error may be read only when there is no value.
      ASSERT_FALSE(result.has_value());
      // The three parts are compared one by one, so a failure shows which differs, and a stream
      // expected to be empty is checked as well.
      EXPECT_EQ(result.error().status, expected_exit.status);
      EXPECT_EQ(result.error().stdout_text, expected_exit.stdout_text);
      EXPECT_EQ(result.error().stderr_text, expected_exit.stderr_text);
    }
  }
}

// The usage line shows the last component of the invoked path with its extension kept:
// "C/tools/gridpack.exe" becomes "gridpack.exe".
TEST(ParseCommandLine, UsageLinesUseTheInvokedName) {
  const std::vector<std::string_view> words{"C/tools/gridpack.exe", "-x"};
  EXPECT_EQ(parse_command_line(words).error().stderr_text,
            "error: unexpected argument '-x' found\n\n"
            "Usage: gridpack.exe [OPTIONS] --input <INPUT> --output <OUTPUT>\n" + kHint);
}

// Leading directories, "./" and a trailing slash are dropped. The name falls back to "gridpack"
// when the path is empty, has no component left, ends in ".." or has a last component that is not
// valid UTF-8.
TEST(ProgramName, LastComponentOrFallback) {
  EXPECT_EQ(program_name("/usr/local/bin/gridpack"), "gridpack");
  EXPECT_EQ(program_name("./conv"), "conv");
  EXPECT_EQ(program_name("bin/gp/"), "gp");
  EXPECT_EQ(program_name(""), "gridpack");
  EXPECT_EQ(program_name("/"), "gridpack");
  EXPECT_EQ(program_name("tools/.."), "gridpack");
  EXPECT_EQ(program_name("bin/\xff"), "gridpack");
}

// With the colour codes removed, the expected error is the text of the table's "--Input" row. Each
// styled span closes with its own reset, and the quotes and the <INPUT> placeholders stay outside
// the spans.
TEST(ParseCommandLine, ColourWrapsStyledSpansOnly) {
  // Both styles are on because the test reads an error from the standard error text and the help
  // from the standard output text.
  ParseStyles styles{TerminalStyle(true), TerminalStyle(true)};
  const std::vector<std::string_view> words{"gridpack", "--Input"};
  // Copied into a string because the parse result is a temporary that is gone after this
  // statement.
  const std::string text = parse_command_line(words, styles).error().stderr_text;
  // The codes are bold red for "error:", yellow for the wrong word, green for the tip and its
  // suggestion, bold underline for "Usage:" and bold for names to be typed.
  EXPECT_EQ(text,
            "\x1b[1;31merror:\x1b[0m unexpected argument '\x1b[33m--Input\x1b[0m' found\n\n"
            "  \x1b[32mtip:\x1b[0m a similar argument exists: '\x1b[32m--input\x1b[0m'\n\n"
            "\x1b[1;4mUsage:\x1b[0m \x1b[1mgridpack\x1b[0m \x1b[1m--input\x1b[0m <INPUT> "
            "\x1b[1m--output\x1b[0m <OUTPUT>\n\n"
            "For more information, try '\x1b[1m--help\x1b[0m'.\n");

  const std::vector<std::string_view> help{"gridpack", "-h"};
  const std::string help_text = parse_command_line(help, styles).error().stdout_text;
  // The 14 spaces before the description are as many as in the plain help, so padding must be
  // counted from visible characters. Counting the 8 bytes of the two escapes would leave only 6
  // and shift the column.
  EXPECT_TRUE(help_text.find("\n  \x1b[1m-i, --input\x1b[0m <INPUT>              Input") !=
              std::string::npos)
      << help_text;
}

}  // namespace
}  // namespace gridpack::cli
