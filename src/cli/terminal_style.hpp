// Colour for the help, version and error texts: whether a stream gets colour,
// and the ANSI SGR escape sequences that render each text element. With
// colour off every text is written byte for byte without escapes.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace gridpack::cli {

// The text elements that carry a style.
enum class Style {
  plain,
  error,    // the word "error:": bold red
  heading,  // "Usage:" and "Options:": bold underlined
  literal,  // option names and the program name: bold
  invalid,  // the offending word or value in an error: yellow
  valid,    // "tip:", suggested and missing option names: green
};

// What the colour decision for one stream looks at. An unset variable is
// nullopt; a set but empty one is an empty string.
struct ColourEnvironment {
  bool is_terminal = false;
  std::optional<std::string> no_color;
  std::optional<std::string> clicolor;
  std::optional<std::string> clicolor_force;
  std::optional<std::string> term;
  std::optional<std::string> ci;
};

// Decides colour for one stream. The first rule that applies wins:
//   1. NO_COLOR set and non-empty: off.
//   2. CLICOLOR_FORCE set, non-empty and not "0": on, even off a terminal.
//   3. the stream is not a terminal: off.
//   4. CLICOLOR is "0": off.
//   5. TERM is "dumb", or (outside Windows, whose console needs no TERM)
//      TERM is unset: off.
//   6. CI is set (build machines that show a terminal rarely render it): off.
//   7. otherwise: on.
bool colour_enabled(const ColourEnvironment& env);

// The environment of `stream` as the process sees it now.
ColourEnvironment read_colour_environment(std::FILE* stream);

// Renders styled spans for one stream.
class TerminalStyle {
 public:
  explicit TerminalStyle(bool colour) : colour_(colour) {}

  // `text` between the escapes of `style` and a reset, or `text` unchanged
  // when colour is off or the style is plain.
  std::string paint(std::string_view text, Style style) const;

  bool colour() const { return colour_; }

 private:
  bool colour_;
};

}  // namespace gridpack::cli
