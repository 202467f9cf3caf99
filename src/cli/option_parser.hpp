// The command-line parser: turns the words of the command line into Args, or
// into the text and exit status that end the process (help, version, usage
// errors). It writes nothing itself, so it can be tested as a function.
//
// Reading rules beyond the basic forms:
// - A value option waiting for its value takes the next word unless that
//   word starts with "-" and is not a lone "-"; such a word is read as an
//   option, and the waiting option has no value.
// - A short-option word reads only its first letter. For -i and -o the rest
//   of the word is the value (one leading "=" removed); for -h and -V the
//   flag acts at once and the rest of the word is never read, so "-hV"
//   prints help and "-Vx" prints the version. An unknown first letter is
//   reported as "-" and that letter, whatever follows it.
// - A flag given an attached value ("--help=x") is a usage error.
// - --all-sheets with --sheet-name or --sheet-index is a usage error, "the
//   argument '--all-sheets' cannot be used with '<the first of them given>'",
//   once every word is read and the required options are there.
// - An unrecognised option or bare word that is not well-formed UTF-8 is
//   reported with the invalid UTF-8 message, since it cannot be quoted.
#pragma once

#include "core/expected.hpp"
#include <span>
#include <string>
#include <string_view>

#include "cli/args.hpp"
#include "cli/terminal_style.hpp"

namespace gridpack::cli {

// How the parser ends the process instead of returning Args.
struct ParseExit {
  int status = 0;           // 0 after help or version, 2 after a usage error.
  std::string stdout_text;  // Help or version text.
  std::string stderr_text;  // The usage error block.

  bool operator==(const ParseExit&) const = default;
};

// Colour choices for the two streams the parser's texts go to.
struct ParseStyles {
  TerminalStyle stdout_style{false};
  TerminalStyle stderr_style{false};
};

// Parses `words`, whose first word is the program path (used only for the
// program name in usage lines).
gridpack::expected<Args, ParseExit> parse_command_line(std::span<const std::string_view> words,
                                                  const ParseStyles& styles = {});

// The command name shown in usage lines: the last component of the program
// path as written, or "gridpack" when it has none or it is not UTF-8.
std::string program_name(std::string_view program_path);

}  // namespace gridpack::cli
