// libFuzzer target for the command-line parser. The input is split at NUL
// bytes into command-line words (the first is the program path). Besides
// surviving every input, the parser must keep its contract:
// - an exit carries status 0 with text for standard output only, or status
//   2 with an error block for standard error only;
// - parsed Args have non-empty paths and a well-formed UTF-8 sheet name;
// - the same words give the same outcome with colours on and off (colour
//   changes the texts, never the decision);
// - Args written back as canonical "--name=value" words parse to the same
//   Args, so no value is altered on the way in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_parser.hpp"
#include "core/utf8.hpp"

namespace {

using gridpack::cli::Args;
using gridpack::cli::ParseStyles;

std::vector<std::string_view> split_words(std::string_view bytes) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = bytes.find('\0', start);
    words.push_back(bytes.substr(start, nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  return words;
}

std::vector<std::string> canonical_words(const Args& args) {
  std::vector<std::string> words{"gridpack", "--input=" + args.input, "--output=" + args.output};
  if (args.sheet_name) words.push_back("--sheet-name=" + *args.sheet_name);
  if (args.sheet_index) words.push_back("--sheet-index=" + std::to_string(*args.sheet_index));
  words.push_back("--skip-rows=" + std::to_string(args.skip_rows));
  words.push_back("--batch-size=" + std::to_string(args.batch_size));
  return words;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> words = split_words(bytes);

  const auto plain = gridpack::cli::parse_command_line(words);
  ParseStyles coloured;
  coloured.stdout_style = gridpack::cli::TerminalStyle{true};
  coloured.stderr_style = gridpack::cli::TerminalStyle{true};
  const auto painted = gridpack::cli::parse_command_line(words, coloured);
  check(plain.has_value() == painted.has_value());

  if (!plain) {
    const auto& exit = plain.error();
    check(exit.status == painted.error().status);
    if (exit.status == 0) {
      check(!exit.stdout_text.empty() && exit.stderr_text.empty());
    } else {
      check(exit.status == 2 && exit.stdout_text.empty() && !exit.stderr_text.empty());
    }
    return 0;
  }

  const Args& args = *plain;
  check(args == *painted);
  check(!args.input.empty() && !args.output.empty());
  check(!args.sheet_name || gridpack::is_valid_utf8(*args.sheet_name));

  const std::vector<std::string> again = canonical_words(args);
  const std::vector<std::string_view> again_views(again.begin(), again.end());
  const auto reparsed = gridpack::cli::parse_command_line(again_views);
  check(reparsed.has_value() && *reparsed == args);
  return 0;
}
