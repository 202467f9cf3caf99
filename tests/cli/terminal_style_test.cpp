/*
 * Checks two steps of colouring: deciding from facts about the terminal and the environment
 * whether colour is on, and wrapping text in escape sequences when it is. The decision takes its
 * facts as a struct, so the table sets no real environment variables. Rows start from a terminal
 * or from a default environment and edit a copy, which leaves just the difference in view.
 */
#include "cli/terminal_style.hpp"

#include <gtest/gtest.h>

namespace gridpack::cli {
namespace {

struct Case {
  const char* name;
  ColourEnvironment env;
  bool colour;
};

// A baseline for which colour is on, so a row that expects false owes it to its edit.
ColourEnvironment terminal() {
  ColourEnvironment env;
  env.is_terminal = true;
  env.term = "xterm-256color";
  return env;
}

// The environment comes by value, so an edit cannot leak into another row.
template <typename Edit>
ColourEnvironment with(ColourEnvironment env, Edit edit) {
  edit(env);
  return env;
}

// An empty CI still turns colour off, whereas an empty NO_COLOR counts as unset.
TEST(ColourEnabled, DecisionTable) {
  const Case cases[] = {
      {"plain terminal", terminal(), true},
      {"not a terminal", with(terminal(), [](auto& e) { e.is_terminal = false; }), false},
      {"NO_COLOR", with(terminal(), [](auto& e) { e.no_color = "1"; }), false},
      {"empty NO_COLOR is ignored", with(terminal(), [](auto& e) { e.no_color = ""; }), true},
      {"NO_COLOR beats CLICOLOR_FORCE", with(terminal(), [](auto& e) {
         e.no_color = "1";
         e.clicolor_force = "1";
       }),
       false},
      {"CLICOLOR_FORCE off a terminal", with(ColourEnvironment{}, [](auto& e) {
         e.clicolor_force = "1";
       }),
       true},
      {"CLICOLOR_FORCE=0 does not force", with(ColourEnvironment{}, [](auto& e) {
         e.clicolor_force = "0";
       }),
       false},
      {"CLICOLOR_FORCE beats CI", with(terminal(), [](auto& e) {
         e.clicolor_force = "yes";
         e.ci = "true";
       }),
       true},
      {"CLICOLOR=0", with(terminal(), [](auto& e) { e.clicolor = "0"; }), false},
      {"CLICOLOR=1", with(terminal(), [](auto& e) { e.clicolor = "1"; }), true},
      {"TERM=dumb", with(terminal(), [](auto& e) { e.term = "dumb"; }), false},
      {"CI", with(terminal(), [](auto& e) { e.ci = ""; }), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colour_enabled(c.env), c.colour) << c.name;
  }
}

// The closing reset keeps the style from running on into later output. Plain text gets no escapes
// even with colour on.
TEST(TerminalStyle, PaintsOnlyWhenColourIsOn) {
  EXPECT_EQ(TerminalStyle(false).paint("error:", Style::error), "error:");
  EXPECT_EQ(TerminalStyle(true).paint("error:", Style::error), "\x1b[1;31merror:\x1b[0m");
  EXPECT_EQ(TerminalStyle(true).paint("Usage:", Style::heading), "\x1b[1;4mUsage:\x1b[0m");
  EXPECT_EQ(TerminalStyle(true).paint("<INPUT>", Style::plain), "<INPUT>");
}

}  // namespace
}  // namespace gridpack::cli
