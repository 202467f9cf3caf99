// The drawer's thread against a fake terminal and the real clock: it draws
// what the conversion publishes, and once destroyed nothing of the line is
// left and nothing more is drawn. No assertion depends on how fast it runs.
#include "cli/status_drawer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/fake_terminal.hpp"

namespace gridpack::cli {
namespace {

using test_support::FakeTerminal;

bool shows(const FakeTerminal& terminal, const std::string& text) {
  for (const auto& write : terminal.writes()) {
    if (write.text.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(StatusDrawer, DrawsWhatIsPublishedAndErasesWhenDestroyed) {
  for (const bool escapes : {true, false}) {
    FakeTerminal terminal;
    StatusLineOptions options;
    options.escapes = escapes;
    StatusLine line(terminal, options, [] { return std::chrono::steady_clock::now(); });
    ConversionProgress progress;
    progress.publish({430, 1000, 86000});
    {
      auto drawer = StatusDrawer::start(line, progress);
      ASSERT_TRUE(drawer) << drawer.error().chain();
      // However slow the machine: until the line shows, for a minute at most.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes{1};
      while (!shows(terminal, "Converting  43%  86,000 rows") && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
      }
      ASSERT_TRUE(shows(terminal, "Converting  43%  86,000 rows"));
      line.print_stdout("Writer: wrote batch 0 (5000 rows). Total written: 5000\n");
    }
    const std::size_t writes = terminal.writes().size();
    EXPECT_EQ(terminal.screen(),
              (std::vector<std::string>{"Writer: wrote batch 0 (5000 rows). Total written: 5000", ""}))
        << "escapes " << escapes;
    std::this_thread::sleep_for(std::chrono::milliseconds{250});
    EXPECT_EQ(terminal.writes().size(), writes) << "drawn after the drawer was destroyed";
  }
}

}  // namespace
}  // namespace gridpack::cli
