#include "cli/entry.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "cli/console_sink.hpp"
#include "cli/status_drawer.hpp"
#include "cli/status_line.hpp"
#include "cli/terminal_style.hpp"
#include "convert/all_sheets.hpp"
#include "convert/convert.hpp"
#include "convert/output_sink.hpp"
#include "naming/workbook_format.hpp"
#include "platform/console.hpp"
#include "platform/interrupt.hpp"
#include "platform/standard_streams.hpp"
#include "platform/terminal.hpp"

namespace gridpack::cli {
namespace {

constexpr int kConversionFailedStatus = 1;
constexpr int kUsageStatus = 2;
constexpr int kAbnormalStatus = 101;

// The exit status of a conversion that failed with an error of `kind`.
int exit_status(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::usage: return kUsageStatus;
    case ErrorKind::internal: return kAbnormalStatus;
    case ErrorKind::interrupted: return kInterruptedStatus;
    case ErrorKind::conversion:
    case ErrorKind::input:
    case ErrorKind::output:
    case ErrorKind::out_of_memory: break;
  }
  return kConversionFailedStatus;
}

// The lines of a failure: `lead` and the outermost message, then each cause
// on its own line, outermost first.
std::string failure_lines(const Error& error, const std::string& lead) {
  std::string report = lead + error.message() + "\n";
  for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
    report += "  caused by: " + cause->message() + "\n";
  }
  return report;
}

// The final error of a failed conversion, each line after `lead` ("Error
// converting file: " for the whole run): the chain from the error that
// decides its kind when that is out of memory (one message wherever it
// arose) or internal, else the whole chain. An internal error of the whole
// run is its message alone, as an abnormal end.
std::string failure_report(const Error& error, const std::string& lead = "Error converting file: ") {
  const Error& deciding = error.deciding();
  switch (deciding.own_kind()) {
    case ErrorKind::internal:
      if (lead == "Error converting file: ") return deciding.message() + "\n";
      return failure_lines(deciding, lead);
    case ErrorKind::out_of_memory: return failure_lines(deciding, lead);
    default: return failure_lines(error, lead);
  }
}

// The report of a sheet that failed in a run over every sheet: its first
// line names the sheet.
std::string sheet_failure_report(const std::string& sheet, const Error& error) {
  return failure_report(error, "Error converting sheet " + sheet + ": ");
}

// Every worksheet into the folder: each failed sheet reported as it fails,
// the status 1 when any failed; an error that stopped the whole run is
// reported as a one-sheet conversion's.
int convert_every_sheet(WorkbookFormat format, ConversionConfig config, const EntryServices& services) {
  const Result<SheetsOutcome> outcome = services.convert_all_sheets(format, std::move(config), sheet_failure_report);
  if (!outcome) {
    services.write_stderr(failure_report(outcome.error()));
    return exit_status(outcome.error().kind());
  }
  return outcome->failed > 0 ? kConversionFailedStatus : 0;
}

int dispatch(std::span<const std::string_view> words, const EntryServices& services,
             const char*& stage) {
  auto parsed = parse_command_line(words, services.styles);
  if (!parsed) {
    const ParseExit& exit = parsed.error();
    if (!exit.stdout_text.empty()) services.write_stdout(exit.stdout_text);
    if (!exit.stderr_text.empty()) services.write_stderr(exit.stderr_text);
    return exit.status;
  }

  const bool all_sheets = parsed->all_sheets;
  ConversionConfig config = to_conversion_config(std::move(*parsed));
  const std::optional<WorkbookFormat> format = workbook_format_of(config.input_path);
  if (!format) {
    services.write_stderr("Error: Unsupported file extension. Please use .xlsx or .xlsb\n");
    return kConversionFailedStatus;
  }

  stage = "the conversion";
  if (all_sheets) return convert_every_sheet(*format, std::move(config), services);
  const std::function<Status(ConversionConfig)>* convert =
      *format == WorkbookFormat::xlsb ? &services.convert_xlsb : &services.convert_xlsx;
  const Status outcome = (*convert)(std::move(config));
  if (!outcome) {
    services.write_stderr(failure_report(outcome.error()));
    return exit_status(outcome.error().kind());
  }
  return 0;
}

using ConversionFunction = std::function<Status(ConversionConfig, ProgressSink&, ConversionProgress*)>;

// Runs `convert` with its lines on the console and, while it runs, a status
// line on standard error when that is a terminal (and only then: redirected,
// the output is byte for byte what it is without one). The line is erased
// before this returns, so before the final error is printed; an interrupt
// erases it before its message.
Status convert_on_console(ConversionConfig config, const ConversionFunction& convert) {
  if (!is_terminal(stderr)) {
    ConsoleSink sink;
    return convert(std::move(config), sink, nullptr);
  }
  SystemConsole console;
  StatusLineOptions options;
  options.escapes = colour_enabled(read_colour_environment(stderr));
  options.stdout_on_terminal = is_terminal(stdout);
  StatusLine line(console, options, [] { return std::chrono::steady_clock::now(); });
  ConversionProgress progress;
  auto drawer = StatusDrawer::start(line, progress);
  if (!drawer) {
    // A display is not worth failing for: the conversion runs without it.
    ConsoleSink sink;
    return convert(std::move(config), sink, nullptr);
  }
  write_first_on_interrupt(line.erase_text());
  ConsoleSink sink(&line);
  const Status outcome = convert(std::move(config), sink, &progress);
  drawer->reset();  // Stops drawing and erases the line.
  write_first_on_interrupt({});
  return outcome;
}

// Every worksheet on the console: each sheet's failure goes out as warning
// lines, around the status line; interrupts end the process again before
// each sheet, since the one before may have put its output in place.
Result<SheetsOutcome> convert_all_sheets_on_console(WorkbookFormat format, ConversionConfig config,
                                                    const SheetFailureText& failure_text) {
  Result<SheetsOutcome> outcome;
  const Status ran = convert_on_console(
      std::move(config), [&](ConversionConfig given, ProgressSink& sink, ConversionProgress* progress) -> Status {
        SheetHooks hooks;
        hooks.starting = [](const std::string&) { resume_interrupts(); };
        hooks.failed = [&](const std::string& sheet, const Error& error) {
          const std::string text = failure_text(sheet, error);
          for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            sink.warning(std::string_view(text).substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
          }
        };
        outcome = convert_all_sheets(format, std::move(given), sink, progress, hooks);
        return {};
      });
  if (!ran) return unexpected<Error>(ran.error());
  return outcome;
}

}  // namespace

ConversionConfig to_conversion_config(Args args) {
  ConversionConfig config;
  config.input_path = std::move(args.input);
  config.output_path = std::move(args.output);
  config.sheet_name = std::move(args.sheet_name);
  config.sheet_index = args.sheet_index;
  config.skip_rows = args.skip_rows;  // All sheets' with --all-sheets, as is the batch size.
  config.batch_size = args.batch_size;
  config.types = args.types;
  return config;
}

int run_program(std::span<const std::string_view> words, const EntryServices& services) {
  const char* stage = "command-line handling";
  try {
    return dispatch(words, services, stage);
  } catch (const std::bad_alloc&) {
    // The conversion turns its own into values; this is one outside it.
    const Error error = Error::out_of_memory(std::string("an allocation failed during ") + stage);
    services.write_stderr(failure_report(error));
    return exit_status(error.kind());
  } catch (const std::exception& e) {
    services.write_stderr(std::string("gridpack: abnormal termination in ") + stage + ": " +
                          e.what() + "\n");
  } catch (...) {
    services.write_stderr(std::string("gridpack: abnormal termination in ") + stage +
                          ": unknown exception\n");
  }
  return kAbnormalStatus;
}

int run_entry(std::span<const std::string_view> words) {
  EntryServices services;
  // The outputs are files whose temporary files an interrupt removes.
  services.convert_xlsx = [](ConversionConfig config) {
    config.make_sink = output_file_sinks(&interrupt_removals());
    return convert_on_console(std::move(config), convert_xlsx);
  };
  services.convert_xlsb = [](ConversionConfig config) {
    config.make_sink = output_file_sinks(&interrupt_removals());
    return convert_on_console(std::move(config), convert_xlsb);
  };
  services.convert_all_sheets = [](WorkbookFormat format, ConversionConfig config,
                                   const SheetFailureText& failure_text) {
    config.make_sink = output_file_sinks(&interrupt_removals());
    return convert_all_sheets_on_console(format, std::move(config), failure_text);
  };
  services.write_stdout = print_stdout;
  services.write_stderr = print_stderr;
  services.styles.stdout_style = TerminalStyle(colour_enabled(read_colour_environment(stdout)));
  services.styles.stderr_style = TerminalStyle(colour_enabled(read_colour_environment(stderr)));
  return run_program(words, services);
}

void run_process(std::span<const std::string_view> words) {
  // Before anything is opened: a file opened on a missing descriptor 1 would
  // receive the progress lines.
  open_missing_standard_streams();
  // Progress lines must be out as soon as they end, so that nothing printed
  // is lost when the process ends early.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  ignore_broken_pipe();
  // An interrupted conversion removes its unfinished output and says so.
  end_on_interrupt("Error converting file: Interrupted\n");
  const int status = run_entry(words);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace gridpack::cli
