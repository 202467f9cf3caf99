// Build-time tool: fills the man page and shell completion templates from
// the option table, so that what they list is what the program accepts.
//
//   generate_docs man|bash|zsh TEMPLATE OUTPUT
//
// Each {{NAME}} in TEMPLATE is replaced by the text the option table gives
// for NAME; an unknown name, or a {{ left without its }}, is an error, so a
// template cannot silently keep a stale word. The run fails, writing
// nothing, on any error.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "naming/workbook_format.hpp"
#include "cli/option_table.hpp"
#include "core/version.hpp"

namespace {

using gridpack::cli::kOptions;
using gridpack::cli::OptionId;
using gridpack::cli::OptionSpec;
using gridpack::cli::ValueKind;

// Text set in roff: backslashes and hyphens escaped.
std::string roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// A manual paragraph in roff, each option name in it ("--sheet-index") bold.
std::string roff_paragraph(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, 2) == "--" && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '(')) {
      std::size_t end = i + 2;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) {
        ++end;
      }
      out += "\\fB" + roff(text.substr(i, end - i)) + "\\fR";
      i = end;
    } else {
      out += roff(text.substr(i, 1));
      ++i;
    }
  }
  return out;
}

std::string short_word(const OptionSpec& spec) { return std::string("-") + spec.short_name; }

// The man page's tagged paragraphs, one per option, in table order.
std::string man_options() {
  std::string out;
  for (const OptionSpec& spec : kOptions) {
    out += ".TP\n";
    const std::string long_name = roff(spec.long_name);
    const bool has_value = !spec.value_name.empty();
    if (spec.short_name != '\0') {
      out += ".BR " + roff(short_word(spec)) + " \", \" " + long_name;
      if (has_value) out += " \" \\fI" + roff(spec.value_name) + "\\fR\"";
    } else if (has_value) {
      out += ".BI " + long_name + " \" " + roff(spec.value_name) + "\"";
    } else {
      out += ".B " + long_name;
    }
    out += "\n" + roff_paragraph(spec.manual);
    if (spec.required) out += " Required.";
    if (!spec.default_word.empty()) out += " Default: " + roff(spec.default_word) + ".";
    out += "\n";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// The words an option is typed as: "-i | --input", for a bash case pattern.
std::string case_pattern(const OptionSpec& spec) {
  std::string out;
  if (spec.short_name != '\0') out = short_word(spec) + " | ";
  out += spec.long_name;
  return out;
}

std::string joined_patterns(bool (*wanted)(const OptionSpec&)) {
  std::string out;
  for (const OptionSpec& spec : kOptions) {
    if (!wanted(spec)) continue;
    if (!out.empty()) out += " | ";
    out += case_pattern(spec);
  }
  return out;
}

// The extensions a workbook is read under, the .xlsx ones first, each
// followed by `separator`, the last one excepted.
std::string input_extensions(std::string_view separator) {
  std::string out;
  for (const std::string_view extension : gridpack::kXlsxExtensions) {
    out += std::string(extension) + std::string(separator);
  }
  return out + std::string(gridpack::kXlsbExtension);
}

// Every word bash offers after "-": the long names, then the short ones.
std::string option_words() {
  std::string out;
  for (const OptionSpec& spec : kOptions) out += std::string(spec.long_name) + " ";
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_name != '\0') out += short_word(spec) + " ";
  }
  out.pop_back();
  return out;
}

// An option's choices, separated by spaces.
std::string choice_words(const OptionSpec& spec) {
  std::string out;
  for (const std::string_view choice : spec.choices) {
    if (!out.empty()) out += ' ';
    out += choice;
  }
  return out;
}

// zsh's _arguments spec of one option: what it excludes, its words, its
// description and what its value completes to.
std::string zsh_argument(const OptionSpec& spec) {
  std::string description;
  for (const char c : spec.help) {
    if (c == '[' || c == ']' || c == ':' || c == '\\' || c == '\'') description += '\\';
    description += c;
  }
  const bool has_value = !spec.value_name.empty();
  std::string words;
  if (spec.short_name != '\0') {
    const std::string exclusion =
        has_value ? "'(" + short_word(spec) + " " + std::string(spec.long_name) + ")'" : "'(- *)'";
    words = exclusion + "{" + short_word(spec) + (has_value ? "+" : "") + "," +
            std::string(spec.long_name) + (has_value ? "=" : "") + "}'";
  } else {
    words = "'" + std::string(spec.long_name) + (has_value ? "=" : "");
  }
  std::string action;
  if (spec.id == OptionId::input) {
    action = ":workbook:_files -g \"*.(#i)(" + input_extensions("|") + ")(-.)\"";
  } else if (spec.id == OptionId::output) {
    action = ":Parquet file:_files -g \"*.(#i)parquet(-.)\"";
  } else if (spec.kind == ValueKind::choice) {
    std::string label;
    for (const char c : spec.value_name) label += static_cast<char>(std::tolower(c));
    action = ":" + label + ":(" + choice_words(spec) + ")";
  } else if (has_value) {
    std::string label;
    for (const char c : spec.value_name) label += c == '_' ? ' ' : static_cast<char>(std::tolower(c));
    action = ":" + label + ": ";
  }
  return words + "[" + description + "]" + action + "'";
}

std::string zsh_arguments() {
  std::string out;
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    out += "  " + zsh_argument(kOptions[i]);
    if (i + 1 < kOptions.size()) out += " \\\n";
  }
  return out;
}

bool takes_path(const OptionSpec& spec) { return spec.kind == ValueKind::path; }
bool is_input(const OptionSpec& spec) { return spec.id == OptionId::input; }
bool is_output(const OptionSpec& spec) { return spec.id == OptionId::output; }
bool takes_free_value(const OptionSpec& spec) {
  return !spec.value_name.empty() && !takes_path(spec) && spec.kind != ValueKind::choice;
}

// A bash case per option with a fixed set of values, offering them.
std::string choice_cases() {
  std::string out;
  for (const OptionSpec& spec : kOptions) {
    if (spec.kind != ValueKind::choice) continue;
    if (!out.empty()) out += "\n";
    out += "    " + case_pattern(spec) + ")\n";
    out += "      mapfile -t COMPREPLY < <(compgen -W \"" + choice_words(spec) + "\" -- \"$cur\")\n";
    out += "      return 0\n";
    out += "      ;;";
  }
  return out;
}

std::map<std::string, std::string> values_for(std::string_view kind) {
  std::map<std::string, std::string> values{{"VERSION", std::string(gridpack::kVersion)}};
  if (kind == "man") {
    values["OPTIONS"] = man_options();
  } else if (kind == "bash") {
    values["INPUT_OPTIONS"] = joined_patterns(is_input);
    values["INPUT_EXTENSIONS"] = input_extensions(" ");
    values["OUTPUT_OPTIONS"] = joined_patterns(is_output);
    values["VALUE_OPTIONS"] = joined_patterns(takes_free_value);
    values["CHOICE_CASES"] = choice_cases();
    values["OPTION_WORDS"] = option_words();
  } else if (kind == "zsh") {
    values["ARGUMENTS"] = zsh_arguments();
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: generate_docs man|bash|zsh TEMPLATE OUTPUT\n";
    return 2;
  }
  const std::string_view kind = argv[1];
  if (kind != "man" && kind != "bash" && kind != "zsh") {
    std::cerr << "generate_docs: unknown kind " << kind << "\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "generate_docs: cannot read " << argv[2] << "\n";
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();

  const std::map<std::string, std::string> values = values_for(kind);
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = text.find("{{", pos);
    if (at == std::string::npos) {
      out.append(text, pos);
      break;
    }
    const std::size_t end = text.find("}}", at + 2);
    if (end == std::string::npos) {
      std::cerr << "generate_docs: " << argv[2] << ": a {{ without its }}\n";
      return 1;
    }
    const std::string name = text.substr(at + 2, end - at - 2);
    const auto value = values.find(name);
    if (value == values.end()) {
      std::cerr << "generate_docs: " << argv[2] << ": unknown name {{" << name << "}}\n";
      return 1;
    }
    out.append(text, pos, at - pos);
    out += value->second;
    pos = end + 2;
  }

  const std::string temporary = std::string(argv[3]) + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out;
    if (!file.flush()) {
      std::cerr << "generate_docs: cannot write " << temporary << "\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), argv[3]) != 0) {
    std::cerr << "generate_docs: cannot rename " << temporary << " to " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
