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

using namespace interrupt_state;  // The slots and the texts the handler reads.

// The slots' files: each stored while its slot is claimed, then published
// by the slot's state; the handler reads one only in a state that names it.
char paths[kInterruptRemovals][PATH_MAX];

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
  bool removed = false;  // A file was removed: the run is unfinished.
  bool placed = false;   // A rename had already put its file in place.
  for (int slot = 0; slot < kInterruptRemovals; ++slot) {
    switch (slots[slot].load(std::memory_order_acquire)) {
      case Slot::free:
      case Slot::claimed: break;
      case Slot::remove:
        ::unlink(paths[slot]);
        removed = true;
        break;
      case Slot::renaming:
        // Rename and unlink of one name are atomic with respect to each
        // other: a file already gone has reached the output path.
        if (::unlink(paths[slot]) != 0 && errno == ENOENT) {
          placed = true;
        } else {
          removed = true;
        }
        break;
    }
  }
  if (!removed && (placed || finished.load(std::memory_order_acquire))) {
    ignored_signal.store(signal_number, std::memory_order_release);
    errno = saved_errno;
    return;
  }
  end_process(signal_number);
}

}  // namespace

namespace interrupt_state {

bool store_path(int slot, const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  std::memcpy(paths[slot], path.c_str(), path.size() + 1);
  return true;
}

void end_process(int signal_number) {
  write_all(STDERR_FILENO, preamble, preamble_size.load(std::memory_order_acquire));
  write_all(STDERR_FILENO, message, message_size);
  ::_exit(128 + signal_number);
}

}  // namespace interrupt_state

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

}  // namespace gridpack
