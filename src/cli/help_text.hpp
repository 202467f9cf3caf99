// The help text, the version line and the two forms of the usage line.
// Lines are never wrapped; each function returns its text without a final
// newline unless it says otherwise.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/option_table.hpp"
#include "cli/terminal_style.hpp"

namespace gridpack::cli {

// "Usage: NAME [OPTIONS] --input <INPUT> --output <OUTPUT>".
std::string full_usage_line(std::string_view program, const TerminalStyle& style);

// "Usage: NAME --input <INPUT> --output <OUTPUT>" followed by " --long <VALUE>"
// for each of `others` in the given order; input and output among them are
// skipped because the line always names them.
std::string context_usage_line(std::string_view program, std::span<const OptionId> others,
                               const TerminalStyle& style);

// The whole help text, every line ending in a newline.
std::string help_text(std::string_view program, const TerminalStyle& style);

// "gridpack 0.1.0\n", whatever the program file is called.
std::string version_text();

}  // namespace gridpack::cli
