// The help text as the user must see it with colour off, for tests of the
// parser and of the real executable.
#pragma once

#include <string>
#include <string_view>

namespace gridpack::test_support {

// Everything after "Usage: NAME" in the help text.
inline const std::string kHelpAfterProgramName =
    " [OPTIONS] --input <INPUT> --output <OUTPUT>\n"
    "\n"
    "Options:\n"
    "  -i, --input <INPUT>              Input Excel file path (.xlsx or .xlsb)\n"
    "  -o, --output <OUTPUT>            Output Parquet file path\n"
    "      --all-sheets                 Convert every worksheet into the folder OUTPUT\n"
    "      --sheet-name <SHEET_NAME>    Sheet name to process (optional, defaults to first sheet)\n"
    "      --sheet-index <SHEET_INDEX>  Sheet index to process (optional, starts from 0)\n"
    "      --skip-rows <SKIP_ROWS>      Number of rows to skip [default: 0]\n"
    "      --batch-size <BATCH_SIZE>    Batch size for processing [default: 5000]\n"
    "      --types <TYPES>              Column types: text or auto [default: text]\n"
    "  -h, --help                       Print help\n"
    "  -V, --version                    Print version\n";

// The help text of a program started as `program`.
inline std::string expected_help(std::string_view program = "gridpack") {
  return "Usage: " + std::string(program) + kHelpAfterProgramName;
}

}  // namespace gridpack::test_support
