// Runs the built gridpack executable as a child process and compares its
// standard output, standard error and exit status byte for byte.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/expected_help.hpp"

namespace {

struct Outcome {
  // Stays -1 when the child could not be started. An exit gives its code, and a death by signal
  // gives 1000 plus the signal number.
  int status = -1;
  std::string out;
  std::string err;
};

// The child writes through a duplicate of this descriptor and so moves the same file offset.
// Without the seek back to the start, reading would begin at the end and find nothing.
std::string read_all(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// The name is removed at once, and the file lives on until its last descriptor closes, so nothing
// is left to clean up. The name is a writable array because mkstemp fills in the X characters in
// place.
int temp_file() {
  char name[] = "/tmp/gridpack_cli_test_XXXXXX";
  const int fd = mkstemp(name);
  unlink(name);
  return fd;
}

// Runs the executable with `argv` (argv[0] as the child sees it) and exactly
// the environment `env`. With `stdout_closed`, standard output is a pipe
// whose reading end is already closed.
Outcome run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            bool stdout_closed = false) {
  // Files rather than pipes collect the output: they are read after the child has ended, and a
  // child with much to print cannot block on a full pipe meanwhile.
  const int out_fd = temp_file();
  const int err_fd = temp_file();
  // -1 marks that no pipe was made, which the close after the spawn relies on.
  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_closed) {
    EXPECT_EQ(pipe(pipe_fds), 0);
    // Closed before the spawn so that the child inherits no reading end; with one left open, its
    // writes would succeed into the pipe's buffer.
    close(pipe_fds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);

  // The pointers refer to the strings in argv, which outlive the spawn. The list must end with a
  // null pointer, as must the environment below.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Nothing is inherited from the test's own environment, so a NO_COLOR or CLICOLOR_FORCE set
  // there cannot change the expected text.
  std::vector<char*> environment;
  for (const std::string& e : env) environment.push_back(const_cast<char*>(e.c_str()));
  environment.push_back(nullptr);

  Outcome outcome;
  pid_t pid = 0;
  // The program file is given apart from argv[0], so a case can present any name to the child
  // while the same executable runs.
  const int spawned =
      posix_spawn(&pid, GRIDPACK_EXECUTABLE, &actions, nullptr, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  EXPECT_EQ(spawned, 0);
  if (spawned == 0) {
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // Exit codes end at 255, so the two ranges cannot meet: signal 11 becomes 1011.
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1000 + WTERMSIG(wait_status);
  }
  outcome.out = read_all(out_fd);
  outcome.err = read_all(err_fd);
  close(out_fd);
  close(err_fd);
  return outcome;
}

// These are std::string objects so that the cases can join them to literals with +.
const std::string kFullUsage = "Usage: gridpack [OPTIONS] --input <INPUT> --output <OUTPUT>\n";
const std::string kHint = "\nFor more information, try '--help'.\n";
const std::string kUnsupported = "Error: Unsupported file extension. Please use .xlsx or .xlsb\n";

struct Case {
  const char* name;
  std::vector<std::string> argv;
  Outcome expected;
  // Empty by default, so the cases that need no variables leave it out.
  std::vector<std::string> env = {};
};

TEST(GridpackExecutable, OutputsAndStatuses) {
  const std::string missing_dir = "/nonexistent-gridpack-test-dir";
  // Each expected outcome lists status, standard output and standard error. Usage errors end with
  // 2, and a refused extension with 1 before the file is opened: the path in the missing directory
  // gets the extension message, not a missing-file one. In the last case the starting line is
  // already on standard output when opening fails. Its final cause comes from strerror, so the
  // text follows the platform's C library.
  const Case cases[] = {
      {"help", {"gridpack", "--help"}, {0, gridpack::test_support::expected_help(), ""}},
      {"short help under another file name",
       {"/opt/tools/gridpack.exe", "-h"},
       {0, gridpack::test_support::expected_help("gridpack.exe"), ""}},
      {"help ignores environment colour without a terminal",
       {"gridpack", "-h"},
       {0, gridpack::test_support::expected_help(), ""},
       {"TERM=xterm", "CLICOLOR=1"}},
      {"version under another file name", {"./renamed-binary", "-V"}, {0, "gridpack 0.1.0\n", ""}},
      {"nothing given",
       {"gridpack"},
       {2, "",
        "error: the following required arguments were not provided:\n"
        "  --input <INPUT>\n  --output <OUTPUT>\n\n"
        "Usage: gridpack --input <INPUT> --output <OUTPUT>\n" + kHint}},
      {"similar option suggested",
       {"gridpack", "--sheet", "x"},
       {2, "",
        "error: unexpected argument '--sheet' found\n\n"
        "  tip: a similar argument exists: '--sheet-name'\n\n"
        "Usage: gridpack --input <INPUT> --output <OUTPUT> --sheet-name <SHEET_NAME>\n" + kHint}},
      {"unexpected bare word",
       {"gridpack", "-i", "a.xlsx", "-o", "b.parquet", "extra"},
       {2, "", "error: unexpected argument 'extra' found\n\n" + kFullUsage + kHint}},
      {"repeated option",
       {"gridpack", "-i", "a.xlsx", "--input=b.xlsx"},
       {2, "",
        "error: the argument '--input <INPUT>' cannot be used multiple times\n\n" + kFullUsage +
            kHint}},
      {"empty path",
       {"gridpack", "--input", "", "-o", "b"},
       {2, "", "error: a value is required for '--input <INPUT>' but none was supplied\n" + kHint}},
      {"bad number",
       {"gridpack", "-i", "a.xlsx", "-o", "b", "--batch-size", "ten"},
       {2, "",
        "error: invalid value 'ten' for '--batch-size <BATCH_SIZE>': invalid digit found in "
        "string\n" + kHint}},
      {"sheet name not UTF-8",
       {"gridpack", "-i", "a.xlsx", "-o", "b", "--sheet-name", "\xff"},
       {2, "", "error: invalid UTF-8 was detected in one or more arguments\n\n" + kFullUsage + kHint}},
      {"forced colour",
       {"gridpack", "-x"},
       {2, "",
        "\x1b[1;31merror:\x1b[0m unexpected argument '\x1b[33m-x\x1b[0m' found\n\n"
        "\x1b[1;4mUsage:\x1b[0m \x1b[1mgridpack\x1b[0m [OPTIONS] \x1b[1m--input\x1b[0m <INPUT> "
        "\x1b[1m--output\x1b[0m <OUTPUT>\n\n"
        "For more information, try '\x1b[1m--help\x1b[0m'.\n"},
       {"CLICOLOR_FORCE=1"}},
      {"NO_COLOR beats forced colour",
       {"gridpack", "-x"},
       {2, "", "error: unexpected argument '-x' found\n\n" + kFullUsage + kHint},
       {"CLICOLOR_FORCE=1", "NO_COLOR=1"}},
      {"old format", {"gridpack", "-i", "book.xls", "-o", "out.parquet"}, {1, "", kUnsupported}},
      {"csv", {"gridpack", "-i", "book.csv", "-o", "out.parquet"}, {1, "", kUnsupported}},
      {"no extension", {"gridpack", "-i", missing_dir + "/book", "-o", "o"}, {1, "", kUnsupported}},
      {"only a dot name", {"gridpack", "-i", ".xlsx", "-o", "o"}, {1, "", kUnsupported}},
      {"empty extension", {"gridpack", "-i", "book.", "-o", "o"}, {1, "", kUnsupported}},
      {"directory extension", {"gridpack", "-i", "dir.xlsx\\book", "-o", "o"}, {1, "", kUnsupported}},
      {"trailing extension", {"gridpack", "-i", "book.xlsx.bak", "-o", "o"}, {1, "", kUnsupported}},
      {"missing workbook",
       {"gridpack", "-i", missing_dir + "/Missing.XLSX", "-o", missing_dir + "/out.csv"},
       {1, "Starting conversion for (XLSX): " + missing_dir + "/Missing.XLSX\n",
        "Error converting file: Failed to open Excel file\n"
        "  caused by: cannot open '" + missing_dir + "/Missing.XLSX'\n"
        "  caused by: " + std::string(std::strerror(ENOENT)) + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts a new process, so no state carries over from one to the next.
    const Outcome got = run(c.argv, c.env);
    EXPECT_EQ(got.status, c.expected.status);
    EXPECT_EQ(got.out, c.expected.out);
    EXPECT_EQ(got.err, c.expected.err);
  }
}

// Writing the help fails here because nobody can read the pipe, yet the status must stay 0 with no
// complaint on standard error. A child killed by SIGPIPE, signal 13, would show up as 1013. The
// captured output is not compared, since it is not connected to the child in this mode.
TEST(GridpackExecutable, ClosedStdoutKeepsHelpStatus) {
  const Outcome got = run({"gridpack", "--help"}, {}, /*stdout_closed=*/true);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "");
}

}  // namespace
