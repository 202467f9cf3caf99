#include "cli/entry.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "cli/console_sink.hpp"
#include "cli/input_extension.hpp"
#include "cli/status_drawer.hpp"
#include "cli/status_line.hpp"
#include "cli/terminal_style.hpp"
#include "convert/convert.hpp"
#include "platform/console.hpp"
#include "platform/interrupt.hpp"
#include "platform/standard_streams.hpp"
#include "platform/terminal.hpp"

namespace gridpack::cli {
namespace {

constexpr int kConversionFailedStatus = 1;
constexpr int kAbnormalStatus = 101;

// The final error: the outermost message after "Error converting file: ",
// then each cause on its own line, outermost first.
std::string failure_report(const Error& error) {
  std::string report = "Error converting file: " + error.message() + "\n";
  for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
    report += "  caused by: " + cause->message() + "\n";
  }
  return report;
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

  ConversionConfig config = to_conversion_config(std::move(*parsed));
  const std::optional<WorkbookFormat> format = workbook_format(input_extension(config.input_path));
  if (!format) {
    services.write_stderr("Error: Unsupported file extension. Please use .xlsx or .xlsb\n");
    return kConversionFailedStatus;
  }
  const std::function<Status(ConversionConfig)>* convert =
      *format == WorkbookFormat::xlsb ? &services.convert_xlsb : &services.convert_xlsx;

  stage = "the conversion";
  const Status outcome = (*convert)(std::move(config));
  if (!outcome) {
    // A fatal stop (a thread that could not be started, a writer thread
    // that ended abnormally) is reported alone, as an abnormal end.
    if (const Error* stop = outcome.error().fatal_stop()) {
      services.write_stderr(stop->message() + "\n");
      return kAbnormalStatus;
    }
    // Memory that could not be had is one message, wherever it arose.
    const Error* out_of_memory = outcome.error().out_of_memory_stop();
    services.write_stderr(failure_report(out_of_memory != nullptr ? *out_of_memory : outcome.error()));
    return kConversionFailedStatus;
  }
  return 0;
}

using ConversionFunction = Status (*)(ConversionConfig, ProgressSink&, ConversionProgress*);

// Runs `convert` with its lines on the console and, while it runs, a status
// line on standard error when that is a terminal (and only then: redirected,
// the output is byte for byte what it is without one). The line is erased
// before this returns, so before the final error is printed; an interrupt
// erases it before its message.
Status convert_on_console(ConversionConfig config, ConversionFunction convert) {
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

}  // namespace

ConversionConfig to_conversion_config(Args args) {
  ConversionConfig config;
  config.input_path = std::move(args.input);
  config.output_path = std::move(args.output);
  config.sheet_name = std::move(args.sheet_name);
  config.sheet_index = args.sheet_index;
  config.skip_rows = args.skip_rows;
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
    services.write_stderr(failure_report(
        Error::out_of_memory(std::string("an allocation failed during ") + stage)));
    return kConversionFailedStatus;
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
  services.convert_xlsx = [](ConversionConfig config) {
    return convert_on_console(std::move(config), convert_xlsx);
  };
  services.convert_xlsb = [](ConversionConfig config) {
    return convert_on_console(std::move(config), convert_xlsb);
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
