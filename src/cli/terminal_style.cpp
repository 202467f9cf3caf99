/*
 * Decides whether a stream gets colour and wraps text in escape sequences. The facts are first
 * gathered from the stream and the process environment into a plain struct, which colour_enabled
 * then judges without reading either itself. Painting depends only on the flag its object was
 * built with and on the style asked for.
 */
#include "cli/terminal_style.hpp"

#include <cstdlib>

#include "platform/terminal.hpp"

namespace gridpack::cli {
namespace {

#ifdef _WIN32
constexpr bool kUnsetTermMeansColour = true;
#else
constexpr bool kUnsetTermMeansColour = false;
#endif

bool set_and_non_empty(const std::optional<std::string>& value) {
  return value.has_value() && !value->empty();
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied, since a later change to the environment may invalidate the pointer getenv returned.
  return std::string(value);
}

std::string_view escape_for(Style style) {
  switch (style) {
    case Style::plain: return {};
    case Style::error: return "\x1b[1;31m";
    case Style::heading: return "\x1b[1;4m";
    case Style::literal: return "\x1b[1m";
    case Style::invalid: return "\x1b[33m";
    case Style::valid: return "\x1b[32m";
  }
  // Reached only by a value outside the enumerators; the empty result makes paint leave the text
  // unstyled.
  return {};
}

}  // namespace

bool colour_enabled(const ColourEnvironment& env) {
  if (set_and_non_empty(env.no_color)) return false;
  // Must precede the terminal and TERM tests: a value of "1" gives colour even in a pipe with
  // TERM=dumb.
  if (set_and_non_empty(env.clicolor_force) && *env.clicolor_force != "0") return true;
  if (!env.is_terminal) return false;
  // An unset optional never equals "0", so only an explicit value turns colour off here.
  if (env.clicolor == "0") return false;
  if (env.term == "dumb") return false;
  if (!env.term.has_value() && !kUnsetTermMeansColour) return false;
  // Presence alone counts, so an empty CI also turns colour off, unlike an empty NO_COLOR.
  if (env.ci.has_value()) return false;
  return true;
}

ColourEnvironment read_colour_environment(std::FILE* stream) {
  ColourEnvironment env;
  env.is_terminal = is_terminal(stream);
  env.no_color = environment_value("NO_COLOR");
  env.clicolor = environment_value("CLICOLOR");
  env.clicolor_force = environment_value("CLICOLOR_FORCE");
  env.term = environment_value("TERM");
  env.ci = environment_value("CI");
  return env;
}

std::string TerminalStyle::paint(std::string_view text, Style style) const {
  const std::string_view escape = escape_for(style);
  if (!colour_ || escape.empty()) return std::string(text);
  std::string out;
  // The 4 is the length of the reset sequence appended last.
  out.reserve(escape.size() + text.size() + 4);
  out += escape;
  out += text;
  out += "\x1b[0m";
  return out;
}

}  // namespace gridpack::cli
