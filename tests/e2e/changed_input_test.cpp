// A workbook shortened by another program while gridpack reads it (as
// `truncate -s 1000000 book.xlsx` does) fails the conversion with the
// stage's usual message and status 1; it never kills the program with a
// signal.
//
// The race is made certain, not likely: the test stops the child at a
// known stage (SIGSTOP as soon as the input is open, or as soon as
// "Processing sheet" appears on its standard output), shortens the file
// while the child stands still, and lets it go on. The parts are large
// enough that the child is still reading them when it is stopped.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "xlsx/xlsx_book.hpp"

extern char** environ;

namespace gridpack {
namespace {

namespace fs = std::filesystem;
using test_support::Book;
using test_support::book_members;
using test_support::sheet_xml;
using test_support::build_zip;
using test_support::TempDir;
using test_support::ZipMember;
using test_support::ZipMethod;

constexpr std::uintmax_t kShortenedSize = 1000000;

// Digits that do not repeat, so that a deflated part stays about as large
// as its text and reaches far past the point where the file is cut.
std::string random_digits(std::mt19937_64& random, std::size_t count) {
  std::string out;
  out.reserve(count);
  while (out.size() < count) out += fmt::format("{:019}", random() % 10000000000000000000ull);
  out.resize(count);
  return out;
}

// A sheet of `rows` rows of three numbers after a header row, over A1:C{rows + 1}.
std::string large_sheet(std::size_t rows) {
  std::mt19937_64 random(7);
  std::string data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>"
                     "<c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c>"
                     "<c r=\"C1\" t=\"inlineStr\"><is><t>c</t></is></c></row>";
  for (std::size_t r = 2; r <= rows + 1; ++r) {
    data += fmt::format("<row r=\"{0}\"><c r=\"A{0}\"><v>{1}</v></c><c r=\"B{0}\"><v>{2}</v></c>"
                        "<c r=\"C{0}\"><v>{3}</v></c></row>",
                        r, random_digits(random, 12), random_digits(random, 12), random_digits(random, 12));
  }
  return sheet_xml(data, fmt::format("A1:C{}", rows + 1));
}

// A shared-string table of `count` distinct texts of 24 digits.
std::string large_shared_strings(std::size_t count) {
  std::mt19937_64 random(11);
  std::string out = fmt::format("<sst xmlns=\"{}\" count=\"{}\">", gridpack::test_support::kMainNs, count);
  for (std::size_t i = 0; i < count; ++i) out += "<si><t>" + random_digits(random, 24) + "</t></si>";
  return out + "</sst>";
}

// The package of `book`, each part stored or deflated as `method` says.
std::string package(const Book& book, ZipMethod method) {
  std::vector<ZipMember> members = book_members(book);
  for (ZipMember& member : members) member.method = method;
  return build_zip(members);
}

// The child's standard output so far, read from its pipe.
struct OutputPipe {
  int fd = -1;
  std::string text;

  // Reads what is there, waiting at most `wait_ms`; false at the end.
  bool read_some(int wait_ms) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
};

// True once the child has the file at `path` open or mapped.
bool child_has_open(pid_t pid, const std::string& path) {
  const std::string fd_dir = fmt::format("/proc/{}/fd", pid);
  if (DIR* dir = ::opendir(fd_dir.c_str())) {
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
      char target[4096];
      const std::string link = fd_dir + "/" + entry->d_name;
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path) found = true;
    }
    ::closedir(dir);
    if (found) return true;
  }
  std::ifstream maps(fmt::format("/proc/{}/maps", pid));
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(path) != std::string::npos;
}

struct Outcome {
  bool stopped_in_time = false;  // The child was stopped before it ended.
  int status = -1;
  int signal = 0;
  std::string stdout_text;
  std::string stderr_text;
};

// Runs gridpack on `input`; once `at_stage` says so, stops it, shortens the
// input to kShortenedSize bytes and lets it go on.
Outcome convert_shortening_input(const std::string& input, const std::string& output,
                                 const std::function<bool(pid_t, const std::string& stdout_text)>& at_stage) {
  int out_pipe[2];
  if (::pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  char err_name[] = "/tmp/gridpack-changed-input-XXXXXX";
  const int err_fd = ::mkstemp(err_name);
  ::unlink(err_name);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  std::vector<std::string> argv = {GRIDPACK_EXECUTABLE, "-i", input, "-o", output};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) throw std::runtime_error("spawn");
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);

  Outcome outcome;
  OutputPipe out{out_pipe[0], {}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  for (bool more = true; more && std::chrono::steady_clock::now() < deadline; more = out.read_some(0)) {
    if (!at_stage(pid, out.text)) continue;
    ::kill(pid, SIGSTOP);
    // Either stopped now, or it had ended before the signal came.
    ::waitpid(pid, &status, WUNTRACED);
    ended = !WIFSTOPPED(status);
    if (!ended) {
      outcome.stopped_in_time = true;
      fs::resize_file(input, kShortenedSize);
      ::kill(pid, SIGCONT);
    }
    break;
  }
  while (out.read_some(100)) {
  }
  ::close(out.fd);
  if (!ended) ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.stdout_text = out.text;
  ::lseek(err_fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(err_fd, buffer, sizeof buffer)) > 0) outcome.stderr_text.append(buffer, static_cast<std::size_t>(n));
  ::close(err_fd);
  return outcome;
}

struct ShortenedCase {
  const char* name;
  std::function<std::string()> workbook;
  std::function<bool(pid_t, const std::string&, const std::string&)> at_stage;  // pid, input, stdout
  const char* error;  // The message after "Error converting file: ".
};

TEST(ChangedInput, AFileShortenedWhileReadFailsWithTheStagesMessage) {
  const auto when_open = [](pid_t pid, const std::string& input, const std::string&) {
    return child_has_open(pid, input);
  };
  const auto when_streaming = [](pid_t, const std::string&, const std::string& text) {
    return text.find("Processing sheet: S\n") != std::string::npos;
  };
  // A small sheet before a shared-string table of some 30 MB, read whole
  // while the workbook opens.
  const auto strings_book = [](ZipMethod method) {
    Book book;
    book.sheets.push_back({"S", sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                          "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>",
                                          "A1:A2")});
    book.shared_strings = large_shared_strings(1000000);
    return package(book, method);
  };
  // A sheet of some 25 MB, read cell by cell after "Processing sheet".
  const auto sheet_book = [](ZipMethod method) {
    Book book;
    book.sheets.push_back({"S", large_sheet(300000)});
    return package(book, method);
  };
  const ShortenedCase cases[] = {
      {"shared strings deflated, while opening", [&] { return strings_book(ZipMethod::deflate); }, when_open,
       "Failed to open Excel file"},
      {"shared strings stored, while opening", [&] { return strings_book(ZipMethod::stored); }, when_open,
       "Failed to open Excel file"},
      {"sheet deflated, while streaming", [&] { return sheet_book(ZipMethod::deflate); }, when_streaming,
       "Failed to read cell"},
      {"sheet stored, while streaming", [&] { return sheet_book(ZipMethod::stored); }, when_streaming,
       "Failed to read cell"},
  };
  TempDir dir;
  for (const ShortenedCase& c : cases) {
    const std::string input = dir.write_file("book.xlsx", c.workbook());
    ASSERT_GT(fs::file_size(input), 3 * kShortenedSize) << c.name;
    const std::string output = dir.path("out.parquet");
    const Outcome outcome = convert_shortening_input(
        input, output, [&](pid_t pid, const std::string& text) { return c.at_stage(pid, input, text); });
    ASSERT_TRUE(outcome.stopped_in_time) << c.name << ": the child ended before it could be stopped\n"
                                         << outcome.stdout_text;
    EXPECT_EQ(fs::file_size(input), kShortenedSize) << c.name;
    EXPECT_EQ(outcome.signal, 0) << c.name;
    EXPECT_EQ(outcome.status, 1) << c.name;
    // The first line is the message; any lines after it give its causes.
    EXPECT_EQ(outcome.stderr_text.substr(0, outcome.stderr_text.find('\n') + 1),
              fmt::format("Error converting file: {}\n", c.error))
        << c.name;
    EXPECT_EQ(outcome.stdout_text.find("Successfully converted"), std::string::npos) << c.name;
    fs::remove(input);
    fs::remove(output);
  }
}

}  // namespace
}  // namespace gridpack
