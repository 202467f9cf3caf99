/*
 * Ends each progress or warning line with a newline and passes it on in one call, to the status
 * line if the sink has one, otherwise straight to the console.
 */
#include "cli/console_sink.hpp"

#include <cstdio>
#include <string>

#include "platform/console.hpp"
#include "platform/terminal.hpp"

namespace gridpack::cli {
namespace {

std::string with_line_ending(std::string_view line) {
  std::string text;
  // Room for the newline too, so neither append reallocates.
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  return text;
}

}  // namespace

void ConsoleSink::progress(std::string_view line) {
  if (status_ != nullptr) {
    status_->print_stdout(with_line_ending(line));
  } else {
    print_stdout(with_line_ending(line));
  }
}

void ConsoleSink::warning(std::string_view line) {
  if (status_ != nullptr) {
    status_->print_stderr(with_line_ending(line));
  } else {
    print_stderr(with_line_ending(line));
  }
}

void SystemConsole::write_stdout(std::string_view text) { print_stdout(text); }

void SystemConsole::write_stderr(std::string_view text) { print_stderr(text); }

// Standard error is measured because the status line is drawn there.
std::optional<std::size_t> SystemConsole::stderr_width() { return terminal_width(stderr); }

}  // namespace gridpack::cli
