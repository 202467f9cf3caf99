// The program's registry of temporary files an interrupt removes: every
// open one goes, a placed one stays, and an interrupt that came once
// everything was in place ends the process when the program resumes.
// Each case runs in a child process, which the interrupt ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/interrupt.hpp"
#include "platform/output_file.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the child does with its two output files before SIGINT.
enum class Before { both_open, first_placed, both_placed, both_placed_then_resumed };

TEST(InterruptRegistry, RemovesEveryOpenTemporaryFileAndKeepsThePlacedOnes) {
  const struct {
    const char* name;
    Before before;
    int status;
    std::vector<std::string> left;
    const char* stderr_text;
  } cases[] = {
      {"two open files: both removed", Before::both_open, 130, {}, "interrupted\n"},
      {"the first placed: kept, the second removed", Before::first_placed, 130, {"a.parquet"}, "interrupted\n"},
      {"both placed: the interrupt is ignored", Before::both_placed, 0, {"a.parquet", "b.parquet"}, ""},
      {"both placed, then resumed: the ignored interrupt ends it", Before::both_placed_then_resumed, 130,
       {"a.parquet", "b.parquet"}, "interrupted\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    test_support::TempDir logs;
    const std::string a = dir.path("a.parquet");
    const std::string b = dir.path("b.parquet");
    const std::string err = logs.path("stderr.txt");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, STDERR_FILENO);
      end_on_interrupt("interrupted\n");
      auto first = OutputFile::create(a, &interrupt_removals());
      auto second = OutputFile::create(b, &interrupt_removals());
      if (!first || !second || !first->write("a") || !second->write("b")) ::_exit(3);
      if (c.before != Before::both_open && !first->close()) ::_exit(4);
      if ((c.before == Before::both_placed || c.before == Before::both_placed_then_resumed) && !second->close()) {
        ::_exit(5);
      }
      ::raise(SIGINT);
      if (c.before == Before::both_placed_then_resumed) resume_interrupts();
      ::_exit(0);
    }
    int wait_status = 0;
    ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), c.status);
    EXPECT_EQ(names_in(dir.root()), c.left);
    EXPECT_EQ(test_support::read_bytes(err), c.stderr_text);
  }
}

}  // namespace
}  // namespace gridpack
