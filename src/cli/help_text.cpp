/*
 * Builds the usage lines, the help text and the version line as strings, painting the parts
 * through the given TerminalStyle. Both usage forms grow from one start and the same required
 * options, then differ in how they name the rest. The help text opens with the full usage line and
 * walks kOptions in table order, so a new table row appears in it without a change here.
 */
#include "cli/help_text.hpp"

#include "core/version.hpp"

namespace gridpack::cli {
namespace {

// Help texts start after this many characters: two spaces, the short-name
// column, the widest long name with its value, and two spaces.
constexpr std::size_t kHelpColumn = 35;

// Leaves no space at the end; each later part brings its own leading space.
std::string usage_start(std::string_view program, const TerminalStyle& style) {
  std::string line = style.paint("Usage:", Style::heading);
  line += ' ';
  line += style.paint(program, Style::literal);
  return line;
}

void append_option_with_value(std::string& line, const OptionSpec& spec,
                              const TerminalStyle& style) {
  line += ' ';
  line += style.paint(spec.long_name, Style::literal);
  if (!spec.value_name.empty()) {
    line += " <";
    line += spec.value_name;
    line += '>';
  }
}

// Names the two options directly instead of reading `required` from the table, so a change to that
// field needs a matching change here and in the skip in context_usage_line.
void append_required(std::string& line, const TerminalStyle& style) {
  append_option_with_value(line, option_spec(OptionId::input), style);
  append_option_with_value(line, option_spec(OptionId::output), style);
}

}  // namespace

std::string full_usage_line(std::string_view program, const TerminalStyle& style) {
  std::string line = usage_start(program, style);
  line += " [OPTIONS]";
  append_required(line, style);
  return line;
}

std::string context_usage_line(std::string_view program, std::span<const OptionId> others,
                               const TerminalStyle& style) {
  std::string line = usage_start(program, style);
  append_required(line, style);
  for (const OptionId id : others) {
    if (id == OptionId::input || id == OptionId::output) continue;
    append_option_with_value(line, option_spec(id), style);
  }
  return line;
}

std::string help_text(std::string_view program, const TerminalStyle& style) {
  std::string text = full_usage_line(program, style);
  text += "\n\n";
  text += style.paint("Options:", Style::heading);
  text += '\n';
  for (const OptionSpec& spec : kOptions) {
    std::string names;
    if (spec.short_name != '\0') {
      names += '-';
      names += spec.short_name;
      names += ", ";
    }
    names += spec.long_name;
    // Counts the plain characters, since the painted string may be longer than what it shows.
    // "--sheet-index" has no short name: 2 + 4 + 13 is 19, its value adds 14 to make 33, and 2
    // spaces reach column 35.
    std::size_t width = 2 + (spec.short_name != '\0' ? 0 : 4) + names.size();

    text += spec.short_name != '\0' ? "  " : "      ";
    text += style.paint(names, Style::literal);
    if (!spec.value_name.empty()) {
      text += " <";
      text += spec.value_name;
      text += '>';
      width += spec.value_name.size() + 3;
    }
    // The comparison keeps the unsigned subtraction from wrapping; a row too wide for the column
    // still gets one space before its help.
    text.append(width < kHelpColumn ? kHelpColumn - width : 1, ' ');
    text += spec.help;
    if (!spec.default_word.empty()) {
      text += " [default: ";
      text += spec.default_word;
      text += ']';
    }
    text += '\n';
  }
  return text;
}

std::string version_text() {
  std::string text = "gridpack ";
  text += kVersion;
  text += '\n';
  return text;
}

}  // namespace gridpack::cli
