// Runs a program as a child process and captures what it writes.
//
// Usage:
//
//   #include "support/child_process.hpp"
//
//   auto outcome = gridpack::test_support::run_child({"/path/to/gridpack", "-V"});
//   EXPECT_EQ(outcome.status, 0);
//   EXPECT_EQ(outcome.stdout_text, "gridpack 0.1.0\n");
//
// Standard output and standard error go to temporary files, so a child that
// writes a lot never blocks on a full pipe. A child still running after
// `timeout_seconds` is killed and reported with timed_out set. The child's
// peak resident memory is reported too, for tests that bound it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace gridpack::test_support {

struct ChildOutcome {
  int status = -1;         // Exit status; -1 when the child did not exit normally.
  int signal = 0;          // The signal that ended the child, if one did.
  bool timed_out = false;
  long peak_rss_kib = 0;   // The child's peak resident set size, in KiB.
  std::string stdout_text;
  std::string stderr_text;
};

namespace child_process_detail {

inline int temp_fd() {
  char name[] = "/tmp/gridpack-child-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  unlink(name);
  return fd;
}

inline std::string read_back(int fd) {
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return out;
}

}  // namespace child_process_detail

// `closed_descriptors` lists any of 0, 1 and 2 that the child starts
// without; what it would have written there is reported as empty.
inline ChildOutcome run_child(const std::vector<std::string>& argv, double timeout_seconds = 120,
                              const std::vector<int>& closed_descriptors = {}) {
  const int out_fd = child_process_detail::temp_fd();
  const int err_fd = child_process_detail::temp_fd();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  for (const int fd : closed_descriptors) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);

  ChildOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(timeout_seconds);
  int wait_status = 0;
  struct rusage usage {};
  for (;;) {
    const pid_t done = wait4(pid, &wait_status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &wait_status, 0, &usage);
      outcome.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  outcome.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) outcome.signal = WTERMSIG(wait_status);
  outcome.stdout_text = child_process_detail::read_back(out_fd);
  outcome.stderr_text = child_process_detail::read_back(err_fd);
  return outcome;
}

}  // namespace gridpack::test_support
