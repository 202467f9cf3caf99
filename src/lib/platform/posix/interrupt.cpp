// Interrupts on POSIX systems: one handler for SIGINT, SIGTERM and SIGHUP,
// with the other two blocked while it runs.
#include "platform/interrupt.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/interrupt_state.hpp"

namespace gridpack {
namespace {

using namespace interrupt_state;  // The mode and the texts the handler reads.

// The file to remove: stored while the mode is `end`, then published by
// the mode; the handler reads it only in a mode that names it.
char path[PATH_MAX];

void write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

extern "C" void on_interrupt(int signal_number) {
  const int saved_errno = errno;  // The handler may return into any system call's caller.
  switch (mode.load(std::memory_order_acquire)) {
    case Mode::end: break;
    case Mode::remove: ::unlink(path); break;
    case Mode::renaming:
      // Rename and unlink of one name are atomic with respect to each
      // other: a file already gone has reached the output path.
      if (::unlink(path) != 0 && errno == ENOENT) {
        errno = saved_errno;
        return;
      }
      break;
    case Mode::finished: errno = saved_errno; return;
  }
  write_all(STDERR_FILENO, preamble, preamble_size.load(std::memory_order_acquire));
  write_all(STDERR_FILENO, message, message_size);
  ::_exit(128 + signal_number);
}

}  // namespace

void end_on_interrupt(std::string_view text) {
  interrupt_state::set_message(text);

  struct sigaction action {};
  action.sa_handler = on_interrupt;
  // The handler returns once the output is in place: the system calls it
  // came between carry on instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int blocked : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, blocked);
  for (const int handled : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored when the program started (nohup, a background job
    // of a shell without job control) stays ignored.
    struct sigaction previous {};
    if (::sigaction(handled, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(handled, &action, nullptr);
  }
}

void remove_on_interrupt(const std::string& file) {
  mode.store(Mode::end, std::memory_order_release);
  if (file.size() >= sizeof path) return;
  std::memcpy(path, file.c_str(), file.size() + 1);
  mode.store(Mode::remove, std::memory_order_release);
}

}  // namespace gridpack
