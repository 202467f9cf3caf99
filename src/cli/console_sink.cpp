#include "cli/console_sink.hpp"

#include <string>

#include "platform/console.hpp"

namespace gridpack::cli {
namespace {

std::string with_line_ending(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  return text;
}

}  // namespace

void ConsoleSink::progress(std::string_view line) { print_stdout(with_line_ending(line)); }

void ConsoleSink::warning(std::string_view line) { print_stderr(with_line_ending(line)); }

}  // namespace gridpack::cli
