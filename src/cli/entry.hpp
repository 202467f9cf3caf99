// The program's entry: parse the command line, build the conversion
// configuration, pick the conversion by the input file's extension, and turn
// the outcome into the final error line and the exit status.
//
// A failed conversion prints "Error converting file: " and the outermost
// message, then each cause on a line of its own ("  caused by: " and its
// message), outermost first; an out-of-memory error anywhere in the chain is
// printed from there on, so it always reads "Out of memory". While a
// conversion runs with standard error on a terminal, a status line shows
// there (cli/status_line.hpp); it is gone before the final line or error.
//
// With --all-sheets every worksheet is converted into the folder given as
// the output (convert/all_sheets.hpp); a sheet that fails prints "Error
// converting sheet <name>: " and its outermost message, then its causes as
// above, and the run goes on to the next sheet, ending with status 1.
//
// Exit statuses: 0 success, help or version; 1 unsupported extension, a
// failed conversion or memory that could not be had; 2 wrong command line,
// or a conversion refused as a usage error; 101 an exception escaped
// (reported with a diagnostic naming the stage where it arose) or the
// conversion failed with an internal error (reported with that error's
// message alone); 130, 143 or 129 when interrupted by SIGINT, SIGTERM or
// SIGHUP (130 for every interrupt on Windows, and for a conversion that
// ended with the interrupted error). The status of a failed conversion
// comes from its error's kind (core/error.hpp) alone.
#pragma once

#include <functional>
#include <string>
#include <span>
#include <string_view>

#include "cli/args.hpp"
#include "cli/option_parser.hpp"
#include "convert/all_sheets.hpp"
#include "convert/conversion_config.hpp"
#include "core/error.hpp"

namespace gridpack::cli {

// The text that reports a worksheet's failure in a run over every sheet.
using SheetFailureText = std::function<std::string(const std::string& sheet, const Error& error)>;

// What the entry reaches outside itself; tests replace these.
struct EntryServices {
  std::function<Status(ConversionConfig)> convert_xlsx;
  std::function<Status(ConversionConfig)> convert_xlsb;
  // --all-sheets: every worksheet into the folder config.output_path, each
  // failed sheet's report (from the text given) written to standard error
  // as it fails.
  std::function<Result<SheetsOutcome>(WorkbookFormat, ConversionConfig, const SheetFailureText&)>
      convert_all_sheets;
  std::function<void(std::string_view)> write_stdout;  // Whole texts; failures ignored.
  std::function<void(std::string_view)> write_stderr;
  ParseStyles styles;
};

// The configuration holding the values of `args`, unchanged.
ConversionConfig to_conversion_config(Args args);

// Runs the program over `words` (the first is the program path) and returns
// the exit status.
int run_program(std::span<const std::string_view> words, const EntryServices& services);

// Runs the program over the process's command line `words` (UTF-8; WTF-8 on
// Windows), with its console and colour settings and the real conversions.
int run_entry(std::span<const std::string_view> words);

// What main does on every system once it has the words: fills in missing
// standard streams, runs the program, then ends the process with its
// status. The conversion has joined its threads by then; ending without
// running static destructors keeps the end of the process immediate.
[[noreturn]] void run_process(std::span<const std::string_view> words);

}  // namespace gridpack::cli
