// Interrupts on POSIX systems: one handler for SIGINT, SIGTERM and SIGHUP,
// with the other two blocked while it runs.
#include "platform/interrupt.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <climits>
#include <cstring>

namespace gridpack {
namespace {

// What an interrupt does, set by the one thread that handles the output
// file and read by the handler.
enum class Mode : int {
  end,       // Ends the process.
  remove,    // Removes `path`, then ends the process.
  renaming,  // Removes `path` if it still can and ends the process; else ignored.
  finished,  // Ignored: the output is in place.
};
std::atomic<Mode> mode{Mode::end};
static_assert(std::atomic<Mode>::is_always_lock_free);

// The file to remove: stored while the mode is `end`, then published by
// the mode; the handler reads it only in a mode that names it.
char path[PATH_MAX];

char message[256];
std::size_t message_size = 0;

// Written before the message; published like the path, by its size.
char preamble[256];
std::atomic<std::size_t> preamble_size{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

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
  message_size = std::min(text.size(), sizeof message);
  std::memcpy(message, text.data(), message_size);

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

void keep_on_interrupt() {
  if (mode.load(std::memory_order_relaxed) != Mode::finished) {
    mode.store(Mode::end, std::memory_order_release);
  }
}

void renaming_on_interrupt() {
  if (mode.load(std::memory_order_relaxed) == Mode::remove) {
    mode.store(Mode::renaming, std::memory_order_release);
  }
}

void finish_on_interrupt() { mode.store(Mode::finished, std::memory_order_release); }

void write_first_on_interrupt(std::string_view text) {
  preamble_size.store(0, std::memory_order_release);
  const std::size_t size = std::min(text.size(), sizeof preamble);
  std::copy_n(text.data(), size, preamble);  // An empty view may have no data pointer.
  preamble_size.store(size, std::memory_order_release);
}

}  // namespace gridpack
